// SPDX-License-Identifier: GPL-3.0-or-later
#include "entrytable.h"

#include <QDate>

#include <algorithm>

bool EntryTable::append(const Entry &entry)
{
    if (isFull())
        return false;
    m_entries.append(entry);
    return true;
}

void EntryTable::remove(int index)
{
    m_entries.removeAt(index - 1);
}

bool EntryTable::sameAs(const EntryTable &other) const
{
    const auto same = [](const Entry &a, const Entry &b) {
        return a.day.isIdentical(b.day) && a.month.isIdentical(b.month) &&
               a.year.isIdentical(b.year) && a.name.isIdentical(b.name);
    };
    return std::equal(m_entries.begin(), m_entries.end(), other.m_entries.begin(),
                      other.m_entries.end(), same);
}

EntryProblem checkNewEntry(const QString &name, const QString &day, const QString &month,
                           const QString &year, YearRule rule, int thisYear)
{
    using Field = EntryProblem::Field;
    // A name of blanks only says nothing: it counts as empty.
    if (name.trimmed().isEmpty())
        return {Field::Name, QStringLiteral("Veuillez entrer un nom")};
    bool ok = false;
    const int d = day.toInt(&ok);
    if (!ok || d < 1 || d > 31)
        return {Field::Day, QStringLiteral("Veuillez entrer un jour compris entre 1 et 31")};
    const int m = month.toInt(&ok);
    if (!ok || m < 1 || m > 12)
        return {Field::Month, QStringLiteral("Veuillez entrer un mois compris entre 1 et 12")};
    // Days of the month in a leap year: 29 February is a date, birthdays fall on it.
    if (d > QDate(2000, m, 1).daysInMonth())
        return {Field::Day, QStringLiteral("Veuillez entrer un jour qui existe dans ce mois")};
    if (rule == YearRule::YearOfBirth) {
        // 0 (or nothing) says the year is unknown; any other year is a real one, in four digits,
        // and not to come: an age must be a number of years lived.
        const int y = year.toInt();
        if (y != 0 && (y < FirstBirthYear || y > thisYear))
            return {Field::Year, QStringLiteral("Veuillez entrer une année de naissance entre "
                                                "1000 et %1, ou 0 si elle est inconnue")
                                     .arg(thisYear)};
    }
    return {};
}
