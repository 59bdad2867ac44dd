// SPDX-License-Identifier: GPL-3.0-or-later
#include "davstate.h"

#include "accounts.h"

#include <QFileInfo>

namespace
{
// A path, an ETag or an address with a tab or a line break would break the file's lines: such
// an entry is not kept, which only costs reading it again.
bool plain(const QString &value)
{
    for (const QChar c : value) {
        if (c == u'\t' || c == u'\n' || c == u'\r')
            return false;
    }
    return true;
}

void writeCollections(QString &text, QLatin1String kind,
                      const QMap<QString, DavCollectionState> &collections)
{
    for (auto collection = collections.cbegin(); collection != collections.cend(); ++collection) {
        if (!plain(collection.key()) || collection.key().contains(u']'))
            continue;
        text += u'[' + kind + u' ' + collection.key() + QStringLiteral("]\n");
        for (auto resource = collection->cbegin(); resource != collection->cend(); ++resource) {
            if (plain(resource.key()) && plain(resource->etag) && !resource.key().isEmpty())
                text += resource.key() + u'\t' + resource->etag + u'\t' +
                        QString::fromLatin1(resource->digest.toHex()) + u'\n';
        }
    }
}
} // namespace

QString davStateFilePath()
{
    return QFileInfo(accountsFilePath()).absolutePath() + QStringLiteral("/kelbo-dav-state.ini");
}

QByteArray davStateBytes(const DavState &state)
{
    QString text;
    writeCollections(text, QLatin1String("addressbook"), state.addressBooks);
    writeCollections(text, QLatin1String("calendar"), state.calendars);
    return text.toUtf8();
}

DavState parseDavState(const QByteArray &bytes)
{
    DavState state;
    DavCollectionState *current = nullptr;
    for (const QString &line : QString::fromUtf8(bytes).split(u'\n')) {
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString head = line.mid(1, line.size() - 2);
            const qsizetype space = head.indexOf(u' ');
            const QString kind = head.left(space);
            const QString address = space < 0 ? QString() : head.mid(space + 1);
            current = nullptr;
            if (address.isEmpty())
                continue;
            if (kind == QLatin1String("addressbook"))
                current = &state.addressBooks[address];
            else if (kind == QLatin1String("calendar"))
                current = &state.calendars[address];
            continue;
        }
        const QStringList fields = line.split(u'\t');
        if (!current || fields.size() != 3 || fields.at(0).isEmpty())
            continue;
        (*current)[fields.at(0)] = {fields.at(1), QByteArray::fromHex(fields.at(2).toLatin1())};
    }
    return state;
}

DavState readDavState(const QString &path)
{
    if (!QFileInfo::exists(path))
        return {};
    const ReadResult read = readDataFile(path);
    return read.ok ? parseDavState(read.bytes) : DavState();
}

SaveResult writeDavState(const QString &path, const DavState &state)
{
    return writePrivateFile(path, davStateBytes(state));
}
