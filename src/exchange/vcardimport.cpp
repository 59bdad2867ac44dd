// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcardimport.h"

#include "files/privatefile.h"
#include "files/systemerror.h"

#include <cerrno>

namespace
{
// How many names nameList writes before the count of the others: twelve names give ten and " et 2
// autres".
constexpr int NamesShown = 10;

QString twoDigits(int number)
{
    // Pads to two characters with '0': 3 gives "03", 12 stays "12", and a number of three digits
    // is not cut.
    return QStringLiteral("%1").arg(number, 2, 10, QLatin1Char('0'));
}

// Names compare without regard to case, to repeated blanks, or to how an accent was typed (a
// letter and its accent apart, or together as one character).
QString nameKey(const QString &name)
{
    return name.simplified().normalized(QString::NormalizationForm_C).toCaseFolded();
}

// Whether the table has a row with this day, this month and the same name key; the year is not
// compared, so the same person with another year counts as present.
bool holds(const EntryTable &table, const QString &name, int day, int month)
{
    const QString key = nameKey(name);
    // Rows are numbered from 1 to count(). Each row's name is keyed again on every call, so
    // merging many cards into a long table keys each row once per card.
    for (int i = 1; i <= table.count(); ++i) {
        const Entry &entry = table.at(i);
        if (entry.day.toNumber() == day && entry.month.toNumber() == month &&
            nameKey(entry.name.toText()) == key)
            return true;
    }
    return false;
}

// "1 carte", "2 cartes", with the words that agree with the number.
QString counted(int count, const QString &singular, const QString &plural)
{
    // The singular goes with exactly 1 only, so 0 takes the plural.
    return QString::number(count) + u' ' + (count == 1 ? singular : plural);
}
} // namespace

Outcome<QList<VCardContact>> readContactsFile(const QString &path)
{
    VCardFilter filter;
    // The callback feeds each chunk to the filter and returns keptSize(), so the size handed back
    // to readInput counts only the kept bytes, with photos left out.
    Outcome<QByteArray> read = readInput(path, MaxFileBytes, [&filter](QByteArrayView chunk) {
        filter.feed(chunk);
        return filter.keptSize();
    });
    if (read.ok) {
        // finish() can release bytes still waiting for their line, so the kept size is checked
        // again afterwards; above the cap it becomes an EFBIG error, so that the check below adds
        // the same note.
        filter.finish();
        if (filter.keptSize() > MaxFileBytes)
            read = Outcome<QByteArray>::failure(systemErrorText(EFBIG));
    }
    if (!read.ok) {
        QString reason = read.error;
        // The reason is matched by its text, so the note is added whether the limit was reached
        // while reading or after finish(); the shift by 20 turns bytes into MiB, so 16777216 shows
        // as 16.
        if (reason == systemErrorText(EFBIG))
            reason += QStringLiteral(" (Kelbo en garde %1 Mio au plus, photos non comprises)")
                          .arg(MaxFileBytes >> 20);
        return Outcome<QList<VCardContact>>::failure(reason);
    }
    return Outcome<QList<VCardContact>>::success(readVCards(filter.takeKept()));
}

QString nameList(const QStringList &names)
{
    if (names.isEmpty())
        return QString();
    QString list = QStringList(names.mid(0, NamesShown)).join(QStringLiteral(", "));
    // Zero or negative when ten names or fewer are given, and then nothing is added after the
    // list.
    const int others = int(names.size()) - NamesShown;
    if (others == 1)
        list += QStringLiteral(" et 1 autre");
    else if (others > 1)
        list += QStringLiteral(" et %1 autres").arg(others);
    // The leading blank lets callers append the list right after a count.
    return QStringLiteral(" (") + list + u')';
}

QString anniversaryText(const QString &name)
{
    return QStringLiteral("Anniversaire de mariage : ") + name;
}

ImportOutcome mergeContacts(const QList<VCardContact> &contacts, EntryTable &birthdays,
                            EntryTable &appointments, int thisYear)
{
    ImportOutcome outcome;
    // Every card is counted here, including those that add nothing.
    outcome.cards = int(contacts.size());
    // Whether the entry was added.
    const auto merge = [&](EntryTable &table, const QString &name, int day, int month, int year,
                           int &added, int &firstNew) {
        if (holds(table, name, day, month)) {
            ++outcome.alreadyPresent;
            return false;
        }
        const Entry entry{Cell(twoDigits(day)), Cell(twoDigits(month)),
                          year > 0 ? Cell(QString::number(year)) : Cell(0), Cell(name)};
        if (!table.append(entry)) {
            outcome.notFitting.append(name);
            return false;
        }
        ++added;
        if (firstNew == 0)
            firstNew = table.count();
        return true;
    };
    for (const VCardContact &contact : contacts) {
        // A card with no date is counted here even when it also has no name; only a card with a
        // date but no name reaches withoutName.
        if (!contact.birthday && !contact.anniversary) {
            ++outcome.withoutDate;
            if (!contact.name.isEmpty())
                outcome.withoutDateNames.append(contact.name);
            continue;
        }
        if (contact.name.isEmpty()) {
            ++outcome.withoutName;
            continue;
        }
        // True when either date went in, so a shortened name is counted once per card, and not at
        // all when both dates were already present.
        bool added = false;
        if (contact.birthday) {
            int year = contact.birthday->year;
            // Only a year that is given (not 0) can be impossible: one before FirstBirthYear or
            // after thisYear is replaced by 0.
            const bool impossible = year != 0 && (year < FirstBirthYear || year > thisYear);
            if (impossible)
                year = 0;
            const bool birthdayAdded =
                merge(birthdays, contact.name, contact.birthday->day, contact.birthday->month, year,
                      outcome.birthdaysAdded, outcome.firstNewBirthday);
            // The name is recorded only when the birthday was really added, so a duplicate does
            // not report a dropped year.
            if (birthdayAdded && impossible)
                outcome.yearsDropped.append(contact.name);
            added |= birthdayAdded;
        }
        if (contact.anniversary)
            // Every year: an appointment with a year would be announced in that year only.
            added |= merge(appointments, anniversaryText(contact.name), contact.anniversary->day,
                           contact.anniversary->month, 0, outcome.anniversariesAdded,
                           outcome.firstNewAppointment);
        if (added && contact.nameShortened)
            ++outcome.namesShortened;
    }
    return outcome;
}

QString importSummary(const ImportOutcome &outcome)
{
    // With no cards the sentence stands alone; otherwise the birthday part always comes first,
    // even at zero, and every other part appears only when its count is above zero.
    if (outcome.cards == 0)
        return QStringLiteral("Aucune carte de visite (vCard) dans ce fichier");
    QStringList parts;
    parts.append(outcome.birthdaysAdded == 0
                     ? QStringLiteral("aucun anniversaire ajouté")
                     : counted(outcome.birthdaysAdded, QStringLiteral("anniversaire ajouté"),
                               QStringLiteral("anniversaires ajoutés")));
    if (outcome.anniversariesAdded > 0)
        parts.append(counted(outcome.anniversariesAdded,
                             QStringLiteral("anniversaire de mariage ajouté"),
                             QStringLiteral("anniversaires de mariage ajoutés")));
    if (outcome.namesShortened > 0)
        parts.append(counted(outcome.namesShortened, QStringLiteral("nom raccourci"),
                             QStringLiteral("noms raccourcis")) +
                     QStringLiteral(" à %1 caractères").arg(MaxNameLength));
    if (!outcome.yearsDropped.isEmpty())
        parts.append(counted(int(outcome.yearsDropped.size()),
                             QStringLiteral("année de naissance impossible ignorée"),
                             QStringLiteral("années de naissance impossibles ignorées")) +
                     nameList(outcome.yearsDropped));
    if (outcome.alreadyPresent > 0)
        parts.append(counted(outcome.alreadyPresent, QStringLiteral("déjà présent"),
                             QStringLiteral("déjà présents")));
    if (outcome.withoutDate > 0)
        parts.append(counted(outcome.withoutDate, QStringLiteral("carte sans date lisible"),
                             QStringLiteral("cartes sans date lisible")) +
                     nameList(outcome.withoutDateNames));
    if (outcome.withoutName > 0)
        parts.append(counted(outcome.withoutName, QStringLiteral("carte sans nom"),
                             QStringLiteral("cartes sans nom")));
    if (!outcome.notFitting.isEmpty())
        parts.append(counted(int(outcome.notFitting.size()), QStringLiteral("non ajouté"),
                             QStringLiteral("non ajoutés")) +
                     QStringLiteral(", liste pleine à %1 entrées").arg(EntryTable::Capacity) +
                     nameList(outcome.notFitting));
    QString summary = parts.join(QStringLiteral(", "));
    // summary is never empty here, because the first part is always appended, so its first
    // character exists.
    summary[0] = summary[0].toUpper();
    return summary;
}
