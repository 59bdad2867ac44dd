// SPDX-License-Identifier: GPL-3.0-or-later
#include "eventdates.h"

#include "scan/calendar.h"

namespace
{
// The answer for an appointment: either a date with an empty why, or no date with the reason the
// left-out line shows.
struct Problem {
    std::optional<EventDate> date;
    QString why; // empty when the entry can be written
};

// Day 1 to 31, month 1 to 12 and a whole-number year, as the reminder pass reads a record.
std::optional<EventDate> readDate(const Entry &entry, qint64 *year)
{
    // Each of the three fields must read as a number; a missing or unreadable one gives no date at
    // all.
    const auto day = entry.day.toNumber();
    const auto month = entry.month.toNumber();
    const auto number = entry.year.toNumber();
    if (!day || !month || !number || *day < 1 || *day > 31 || *month < 1 || *month > 12)
        return std::nullopt;
    *year = *number;
    // Any day up to 31 passes whatever the month, so 31/04 stays 31/04 here; the year is left for
    // the caller to set.
    return EventDate{int(*day), int(*month), 0};
}

Problem appointmentProblem(const Entry &entry)
{
    qint64 year = 0;
    std::optional<EventDate> date = readDate(entry, &year);
    if (!date)
        return {std::nullopt, QStringLiteral("date illisible")};
    if (year < 0)
        return {std::nullopt, QStringLiteral("année négative")};
    // The event lasts its whole day: it ends on the next one, which must be writable too.
    if (year > 0 &&
        (year > LastEventYear ||
         dateInYear(int(year), date->month, date->day)->addDays(1).year() > LastEventYear))
        return {std::nullopt, QStringLiteral("année au-delà de %1").arg(LastEventYear)};
    // Reached with year 0, meaning every year, or a year whose day and next day both fall by 3000:
    // 31/12/3000 was refused because it ends on 01/01/3001.
    date->year = int(year);
    return {date, QString()};
}

// The entry's fields as text, not as numbers, so a line can show what could not be read.
QString described(const Entry &entry)
{
    return QStringLiteral("%1, %2/%3/%4")
        .arg(entry.name.toText(), entry.day.toText(), entry.month.toText(), entry.year.toText());
}
} // namespace

// A year outside 1 to thisYear leaves 0: with thisYear 2024, 1970 is kept and 2070 gives a yearly
// birthday. Only an unreadable date gives nothing.
std::optional<EventDate> birthdayEventDate(const Entry &entry, int thisYear)
{
    qint64 year = 0;
    std::optional<EventDate> date = readDate(entry, &year);
    if (date && year >= 1 && year <= thisYear)
        date->year = int(year);
    return date;
}

std::optional<EventDate> appointmentEventDate(const Entry &entry)
{
    return appointmentProblem(entry).date;
}

QStringList entriesLeftOut(const EntryTable &birthdays, const EntryTable &appointments,
                           int thisYear)
{
    QStringList lines;
    // Tables count from 1, and i is the number the line shows.
    for (int i = 1; i <= birthdays.count(); ++i) {
        if (!birthdayEventDate(birthdays.at(i), thisYear))
            lines.append(QStringLiteral("l'anniversaire n° %1 (%2) : date illisible")
                             .arg(QString::number(i), described(birthdays.at(i))));
    }
    for (int i = 1; i <= appointments.count(); ++i) {
        // A birthday fails only on an unreadable date, hence its fixed reason; an appointment has
        // several.
        const Problem problem = appointmentProblem(appointments.at(i));
        if (!problem.why.isEmpty())
            lines.append(QStringLiteral("le rendez-vous n° %1 (%2) : %3")
                             .arg(QString::number(i), described(appointments.at(i)), problem.why));
    }
    return lines;
}
