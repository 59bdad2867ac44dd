// SPDX-License-Identifier: GPL-3.0-or-later
#include "davstate.h"

#include <QFileInfo>
#include <QSet>
#include <QUrl>

namespace
{
// A path, an ETag or an address with a tab or a line break would break the file's lines: such
// an entry is not kept, which only costs reading it again.
bool plain(const QString &value)
{
    // Each character is checked, and any tab, line feed or carriage return refuses the value.
    for (const QChar c : value) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

// Percent-encoding leaves only ASCII with no tab, ';' or line break, so a name or UID cannot split
// a field. For example, "a;b c" becomes "a%3Bb%20c".
QString encoded(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString decoded(const QString &text)
{
    // This reverses encoded. toLatin1 loses nothing here because encoded text is plain ASCII.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

QString entryText(const CardEntry &entry)
{
    // A birthday on 3 March 1980 named "Anne Marie" gives "B;3;3;1980;Anne%20Marie". A year of 0
    // is written as 0.
    return QStringLiteral("%1;%2;%3;%4;%5")
        .arg(entry.kind == CardEntry::Kind::Birthday ? QLatin1String("B") : QLatin1String("A"))
        .arg(entry.day)
        .arg(entry.month)
        .arg(entry.year)
        .arg(encoded(entry.name));
}

std::optional<CardEntry> readEntry(const QString &text)
{
    const QStringList fields = text.split(u';');
    // Exactly five fields are required. The encoded name can hold no ';', so a fifth field is the
    // whole name.
    if (fields.size() != 5 || (fields.at(0) != u"B" && fields.at(0) != u"A"))
        return std::nullopt;
    CardEntry entry;
    entry.kind = fields.at(0) == u"B" ? CardEntry::Kind::Birthday : CardEntry::Kind::Anniversary;
    bool dayOk = false, monthOk = false, yearOk = false;
    entry.day = fields.at(1).toInt(&dayOk);
    entry.month = fields.at(2).toInt(&monthOk);
    entry.year = fields.at(3).toInt(&yearOk);
    entry.name = decoded(fields.at(4));
    // A year of 0 parses fine. An empty name or a non-number refuses the entry, and parseDavState
    // then drops the whole card.
    if (!dayOk || !monthOk || !yearOk || entry.name.isEmpty())
        return std::nullopt;
    return entry;
}

bool writableAddress(const QString &address)
{
    // A collection whose address holds ']' or a line break is not written, so its resources are
    // read again in full on the next sync.
    return plain(address) && !address.contains(u']');
}

void writeCollections(QString &text, QLatin1String kind,
                      const QMap<QString, DavCollectionState> &collections)
{
    for (auto collection = collections.cbegin(); collection != collections.cend(); ++collection) {
        // The skipped collection leaves no section in the file, so parseDavState never sees it.
        if (!writableAddress(collection.key()))
            continue;
        text += u'[' + kind + u' ' + collection.key() + QStringLiteral("]\n");
        for (auto resource = collection->cbegin(); resource != collection->cend(); ++resource) {
            // An empty path is left out, because parseDavState skips lines whose first field is
            // empty. An empty ETag still gives three fields ("path\t\tdigest"), and the digest is
            // written as hex so it stays plain.
            if (plain(resource.key()) && plain(resource->etag) && !resource.key().isEmpty())
                text += resource.key() + u'\t' + resource->etag + u'\t' +
                        QString::fromLatin1(resource->digest.toHex()) + u'\n';
        }
    }
}

void writeCards(QString &text, const QMap<QString, CardMemories> &books)
{
    for (auto book = books.cbegin(); book != books.cend(); ++book) {
        if (!writableAddress(book.key()))
            continue;
        text += QStringLiteral("[cards ") + book.key() + QStringLiteral("]\n");
        for (auto card = book->cbegin(); card != book->cend(); ++card) {
            // Same rule as for resources: a path that is empty or holds a tab or line break is not
            // kept.
            if (!plain(card.key()) || card.key().isEmpty())
                continue;
            text += card.key() + u'\t' + encoded(card->uid);
            // Each entry becomes one more tab-separated field. A card with no entries is still
            // written as its path and UID, two fields, which parseDavState accepts.
            for (const CardEntry &entry : card->made)
                text += u'\t' + entryText(entry);
            text += u'\n';
        }
    }
}

// The collection of section at address, under its collectionKey: two spellings of one address
// (left by an older Kelbo) become one, the first line of a resource kept.
template <typename Collection>
Collection *section(QMap<QString, Collection> &collections, const QString &address)
{
    // In strict mode, an invalid address, or a relative one such as the empty address of a head
    // with no space, gives nullptr. The lines under that head are then dropped.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return nullptr;
    // operator[] creates the collection on first use. Two heads with one collectionKey share it,
    // and since parseDavState refuses a path it already holds, the first line of a resource wins.
    return &collections[collectionKey(url)];
}
} // namespace

QString davStateFilePath()
{
    // The state file sits in the same directory as the accounts file.
    return QFileInfo(accountsFilePath()).absolutePath() + QStringLiteral("/kelbo-dav-state.ini");
}

QByteArray davStateBytes(const DavState &state)
{
    QString text;
    // Address books, then cards, then calendars are written. parseDavState relies on no order
    // among sections.
    writeCollections(text, QLatin1String("addressbook"), state.addressBooks);
    writeCards(text, state.cards);
    writeCollections(text, QLatin1String("calendar"), state.calendars);
    return text.toUtf8();
}

DavState parseDavState(const QByteArray &bytes)
{
    DavState state;
    DavCollectionState *resources = nullptr;
    CardMemories *cards = nullptr;
    // A trailing line feed yields a last empty line. Its single empty field is skipped below.
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString head = line.mid(1, line.size() - 2);
            const qsizetype space = head.indexOf(u' ');
            const QString kind = head.left(space);
            const QString address = space < 0 ? QString() : head.mid(space + 1);
            // Both pointers are cleared at each head, so lines after an unknown or unreadable head
            // are dropped instead of joining the section before it.
            resources = nullptr;
            cards = nullptr;
            if (kind == QLatin1String("addressbook"))
                resources = section(state.addressBooks, address);
            else if (kind == QLatin1String("calendar"))
                resources = section(state.calendars, address);
            else if (kind == QLatin1String("cards"))
                cards = section(state.cards, address);
            continue;
        }
        const QStringList fields = line.split(u'\t');
        // split always returns at least one field, so at(0) is safe even on an empty line.
        if (fields.at(0).isEmpty())
            continue;
        // A resource line needs exactly three fields. A path seen before in this collection keeps
        // its first line.
        if (resources && fields.size() == 3 && !resources->contains(fields.at(0))) {
            resources->insert(fields.at(0),
                              {fields.at(1), QByteArray::fromHex(fields.at(2).toLatin1())});
        } else if (cards && fields.size() >= 2 && !cards->contains(fields.at(0))) {
            // A card whose entries cannot all be read is not kept: what Kelbo made of it would
            // be known in part.
            CardMemory memory{decoded(fields.at(1)), {}};
            bool whole = true;
            // Reading stops at the first unreadable entry, and whole stays false so the card is
            // dropped.
            for (qsizetype i = 2; i < fields.size() && whole; ++i) {
                const std::optional<CardEntry> entry = readEntry(fields.at(i));
                whole = entry.has_value();
                if (entry)
                    memory.made.append(*entry);
            }
            if (whole)
                cards->insert(fields.at(0), memory);
        }
    }
    return state;
}

DavState readDavState(const QString &path)
{
    // A missing file gives the empty state, which makes the next sync read every card.
    if (!QFileInfo::exists(path))
        return {};
    const Outcome<QByteArray> read = readDataFile(path);
    // A file that cannot be read is treated as missing.
    return read.ok ? parseDavState(read.value) : DavState();
}

Outcome<> writeDavState(const QString &path, const DavState &state)
{
    return writePrivateFile(path, davStateBytes(state));
}

void forgetUnusedCollections(DavState &state, const QList<DavAccount> &accounts)
{
    // These sets gather the collectionKeys of every collection any account still names.
    QSet<QString> books;
    QSet<QString> calendars;
    for (const DavAccount &account : accounts) {
        for (const QUrl &book : account.addressBooks)
            books.insert(collectionKey(book));
        // An account without a calendar adds no key, so calendar state that only it used is
        // dropped.
        if (!account.calendar.isEmpty())
            calendars.insert(collectionKey(account.calendar));
    }
    // One generic lambda serves both map types, because both are keyed by collectionKey. Erasing
    // through the returned iterator keeps the walk valid.
    const auto keep = [](auto &collections, const QSet<QString> &used) {
        for (auto it = collections.begin(); it != collections.end();) {
            if (used.contains(it.key()))
                ++it;
            else
                it = collections.erase(it);
        }
    };
    keep(state.addressBooks, books);
    // Card memories are keyed by their address book's collectionKey, so they are kept or dropped
    // together with that book.
    keep(state.cards, books);
    keep(state.calendars, calendars);
}
