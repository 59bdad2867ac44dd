// SPDX-License-Identifier: GPL-3.0-or-later
#include "cardsync.h"

#include <optional>

namespace
{
using Kind = CardEntry::Kind;

// Names compare as --import compares them: without regard to case or to repeated blanks.
QString nameKey(const QString &name)
{
    // "  Jean   MARTIN " and "jean martin" give the same key.
    return name.simplified().toCaseFolded();
}

// The dates a card gives, as Kelbo makes entries of them.
QList<CardEntry> datesOf(const VCardContact &contact)
{
    QList<CardEntry> dates;
    // A card without a name gives no dates at all.
    if (contact.name.isEmpty())
        return dates;
    if (contact.birthday)
        dates.append({Kind::Birthday, contact.birthday->day, contact.birthday->month,
                      contact.birthday->year, contact.name});
    if (contact.anniversary)
        dates.append({Kind::Anniversary, contact.anniversary->day, contact.anniversary->month, 0,
                      anniversaryText(contact.name)});
    return dates;
}

// The same date for the same name, as --import compares names.
bool sameDate(const CardEntry &a, const CardEntry &b)
{
    return a.kind == b.kind && a.day == b.day && a.month == b.month && a.year == b.year &&
           nameKey(a.name) == nameKey(b.name);
}

// Returns the first entry of that kind. remember keeps at most one per kind, so it is the only
// one.
std::optional<CardEntry> ofKind(const QList<CardEntry> &entries, Kind kind)
{
    for (const CardEntry &entry : entries) {
        if (entry.kind == kind)
            return entry;
    }
    return std::nullopt;
}

// Replaces the entry of the same kind, so made holds at most one birthday and one anniversary.
void remember(QList<CardEntry> &made, const CardEntry &entry)
{
    for (CardEntry &known : made) {
        if (known.kind == entry.kind) {
            known = entry;
            return;
        }
    }
    made.append(entry);
}

int numberOf(const Cell &cell)
{
    // A cell that is not a number reads as -1, which matches no real day or month.
    return int(cell.toNumber().value_or(-1));
}

CardEntry entryAt(const EntryTable &table, int index, Kind kind)
{
    const Entry &entry = table.at(index);
    // Here a year cell that is not a number reads as 0, meaning no year. In find, with withYear,
    // it reads as -1 and so never matches.
    return {kind, numberOf(entry.day), numberOf(entry.month),
            int(entry.year.toNumber().value_or(0)), entry.name.toText()};
}

// The number of the entry with date's name on its day and month (and year, when withYear), 0 when
// none; skip is left out.
int find(const EntryTable &table, const CardEntry &date, bool withYear, int skip = 0)
{
    const QString key = nameKey(date.name);
    // Entries are numbered from 1, and 0 is the "not found" answer.
    for (int i = 1; i <= table.count(); ++i) {
        const Entry &entry = table.at(i);
        if (i != skip && numberOf(entry.day) == date.day && numberOf(entry.month) == date.month &&
            (!withYear || int(entry.year.toNumber().value_or(-1)) == date.year) &&
            nameKey(entry.name.toText()) == key)
            return i;
    }
    return 0;
}

bool holdsName(const EntryTable &table, const QString &name)
{
    const QString key = nameKey(name);
    for (int i = 1; i <= table.count(); ++i) {
        if (nameKey(table.at(i).name.toText()) == key)
            return true;
    }
    return false;
}

// The entry as the import writes it: day and month as two-digit texts, the year as a text or 0.
Entry entryOf(const CardEntry &date)
{
    // Day 5, month 3, year 1980 become "05", "03" and "1980"; a date with no year gets the number
    // 0 instead.
    return {Cell(QStringLiteral("%1").arg(date.day, 2, 10, QLatin1Char('0'))),
            Cell(QStringLiteral("%1").arg(date.month, 2, 10, QLatin1Char('0'))),
            date.year > 0 ? Cell(QString::number(date.year)) : Cell(0), Cell(date.name)};
}

// Entry number index replaced by entry, the others in their order.
void replaceEntry(EntryTable &table, int index, const Entry &entry)
{
    // Copies every entry into a new table, with entry at position index, so the order of the
    // others is kept.
    EntryTable rebuilt;
    for (int i = 1; i <= table.count(); ++i)
        rebuilt.append(i == index ? entry : table.at(i));
    table = rebuilt;
}

// A card's date to merge as --import would, and where to note what it made.
struct Pending {
    // The memory of the card the date came from. After mergeContacts, the entry the date ended up
    // as is recorded in it.
    CardMemory *memory;
    CardEntry date;
};

VCardContact contactOf(const CardEntry &date, const VCardContact &card)
{
    // Carries only the name, the shortened flag and the one date, so mergeContacts merges just
    // that date.
    VCardContact contact;
    contact.name = card.name;
    contact.nameShortened = card.nameShortened;
    const VCardDate when{date.day, date.month, date.year};
    if (date.kind == Kind::Birthday)
        contact.birthday = when;
    else
        contact.anniversary = when;
    return contact;
}
} // namespace

CardSyncOutcome mergeSyncedCards(const QList<SyncedCard> &cards, EntryTable &birthdays,
                                 EntryTable &appointments, QMap<QString, CardMemories> &memories)
{
    CardSyncOutcome outcome;
    const auto tableOf = [&](Kind kind) -> EntryTable & {
        return kind == Kind::Birthday ? birthdays : appointments;
    };
    QList<VCardContact> toMerge;
    QList<Pending> pending;
    for (const SyncedCard &card : cards) {
        // Creates the book's memories the first time the book is seen.
        CardMemories &book = memories[card.book];
        auto known = book.find(card.path);
        // The card is not known by its path, but its UID is known under another path. The new path
        // gets a copy of that memory, and the old path's memory stays.
        if (known == book.end() && !card.contact.uid.isEmpty()) {
            for (auto other = book.cbegin(); other != book.cend(); ++other) {
                if (other->uid == card.contact.uid) {
                    known = book.insert(card.path, *other);
                    break;
                }
            }
        }
        const QList<CardEntry> dates = datesOf(card.contact);

        if (known == book.end()) {
            CardMemory &memory = book[card.path];
            memory.uid = card.contact.uid;
            // A card only learnt records, for each date, the table's entry with that name, day and
            // month (any year). If no such entry exists, it records the card's own date.
            if (card.changed) {
                // New to Kelbo: merged below, all its dates in one contact as --import counts it.
                toMerge.append(card.contact);
                for (const CardEntry &date : dates)
                    pending.append({&memory, date});
            } else {
                for (const CardEntry &date : dates) {
                    const int at = find(tableOf(date.kind), date, false);
                    memory.made.append(at > 0 ? entryAt(tableOf(date.kind), at, date.kind) : date);
                }
            }
            continue;
        }

        CardMemory &memory = *known;
        if (!card.contact.uid.isEmpty())
            memory.uid = card.contact.uid;
        if (!card.changed)
            continue;
        for (const CardEntry &date : dates) {
            // A kind of date this card never made before is merged as a new card's date.
            const std::optional<CardEntry> old = ofKind(memory.made, date.kind);
            if (!old) {
                toMerge.append(contactOf(date, card.contact));
                pending.append({&memory, date});
                continue;
            }
            // A date equal to what was made, by kind, day, month, year and name key, needs no
            // change.
            if (sameDate(*old, date))
                continue;
            EntryTable &table = tableOf(date.kind);
            // at is the made entry, still exact with its year. there is the new date already
            // present (any year), not counting at. For example, made 12/04/1980 "Jean" and card
            // now 13/04/1980: at is that row, there is 0, and the row is rewritten.
            const int at = find(table, *old, true);
            const int there = find(table, date, false, at);
            if (there > 0) {
                // The new date is there already (typed by the user, or another card's): it takes
                // the place of the old one.
                remember(memory.made, entryAt(table, there, date.kind));
                // The old entry is removed only if it is still there as made, and only that
                // removal counts as an update.
                if (at > 0) {
                    table.remove(at);
                    ++outcome.updated;
                }
            } else if (at > 0) {
                replaceEntry(table, at, entryOf(date));
                remember(memory.made, date);
                ++outcome.updated;
            } else if (holdsName(table, old->name)) {
                outcome.leftEdited.append(old->name);
            } else {
                outcome.notAddedAgain.append(old->name);
            }
        }
    }

    // All new dates are merged in one call, so --import's counts cover them together. Then each
    // pending date records the entry it matches by name, day and month: the added one, or the one
    // already there.
    outcome.added = mergeContacts(toMerge, birthdays, appointments);
    for (const Pending &date : pending) {
        const int at = find(tableOf(date.date.kind), date.date, false);
        if (at > 0)
            remember(date.memory->made, entryAt(tableOf(date.date.kind), at, date.date.kind));
    }
    return outcome;
}

QString counted(qsizetype count, const QString &singular, const QString &plural)
{
    // 0 and 1 take the singular: "0 carte", "1 carte", "2 cartes".
    return QString::number(count) + u' ' + (count <= 1 ? singular : plural);
}

QString cardSyncSummary(const CardSyncOutcome &outcome)
{
    // The parts come in a fixed order: added, updated, left edited, not added again. With none of
    // them, a fixed sentence is returned.
    QStringList parts;
    if (outcome.added.cards > 0)
        parts.append(importSummary(outcome.added));
    if (outcome.updated > 0)
        parts.append(counted(outcome.updated, QStringLiteral("date mise à jour d'après sa carte"),
                             QStringLiteral("dates mises à jour d'après leur carte")));
    if (!outcome.leftEdited.isEmpty())
        parts.append(counted(outcome.leftEdited.size(),
                             QStringLiteral("date modifiée dans Kelbo laissée telle quelle"),
                             QStringLiteral("dates modifiées dans Kelbo laissées telles quelles")) +
                     nameList(outcome.leftEdited));
    if (!outcome.notAddedAgain.isEmpty())
        parts.append(counted(outcome.notAddedAgain.size(),
                             QStringLiteral("date supprimée dans Kelbo non rajoutée"),
                             QStringLiteral("dates supprimées dans Kelbo non rajoutées")) +
                     nameList(outcome.notAddedAgain));
    if (parts.isEmpty())
        return QStringLiteral("aucune date nouvelle ou changée");
    return parts.join(QStringLiteral(", "));
}
