// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QDate>

// 29 when 29 February exists in year (Gregorian), 28 otherwise.
int FebruaryLength(int year);

// The day of the year of day/month, with febDays days in February. Months are not checked
// against their length: 31 April gives the day of 1 May, 29 February in a common year that of
// 1 March. Months outside 1 to 12 have no day of the year.
std::optional<int> DayOfYear(int month, int day, int febDays);

// A date of the year as it stands in a record, and today.
struct YearDay {
    int year;
    int month;
    int day;
};

// Days from today to the next occurrence of month/day, which may fall in the next year:
// 0 when it is today. Recurring dates (birthdays, appointments without a year).
std::optional<int> daysToNextOccurrence(const YearDay &today, int month, int day);

// Days from today to month/day of the given year, or nothing when that date is already past.
// Only today's year and the two next are considered: from the last day of a year, the first day
// of the year after next is 366 days ahead, as far as the lists look.
std::optional<int> daysToDate(const YearDay &today, int year, int month, int day);

// The day on which month/day falls in year by the rule of DayOfYear: 29 February of a common year
// is 1 March, 31 April is 1 May. Nothing for a month outside 1 to 12.
std::optional<QDate> dateInYear(int year, int month, int day);
