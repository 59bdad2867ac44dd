// SPDX-License-Identifier: GPL-3.0-or-later
#include "calendar.h"

namespace
{
// The start of each month, counted as if February had no days; DayOfYear adds febDays from March
// on. For 1 March in a common year: 1 + 31 + 28 = 60.
constexpr int MonthOffsets[12] = {0, 31, 31, 62, 92, 123, 153, 184, 215, 245, 276, 306};

int daysInYear(int year)
{
    // 337 is the year without February, so the result is 365 or 366.
    return 337 + FebruaryLength(year);
}
} // namespace

int FebruaryLength(int year)
{
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return leap ? 29 : 28;
}

std::optional<int> DayOfYear(int month, int day, int febDays)
{
    if (month < 1 || month > 12)
        return std::nullopt;
    return day + MonthOffsets[month - 1] + (month >= 3 ? febDays : 0);
}

std::optional<int> daysToDate(const YearDay &today, int year, int month, int day)
{
    const auto todayDay = DayOfYear(today.month, today.day, FebruaryLength(today.year));
    const auto dateDay = DayOfYear(month, day, FebruaryLength(year));
    // Only target years from today's year to two years on are accepted.
    if (!todayDay || !dateDay || year < today.year || year > today.year + 2)
        return std::nullopt;
    int distance = *dateDay - *todayDay;
    // Whole years from today's year up to the target are added, each at its own length.
    for (int y = today.year; y < year; ++y)
        distance += daysInYear(y);
    return distance >= 0 ? std::optional<int>(distance) : std::nullopt;
}

std::optional<int> daysToNextOccurrence(const YearDay &today, int month, int day)
{
    if (const auto thisYear = daysToDate(today, today.year, month, day))
        return thisYear;
    // Once this year's date has passed, next year's occurrence is taken instead.
    return daysToDate(today, today.year + 1, month, day);
}

std::optional<QDate> dateInYear(int year, int month, int day)
{
    const auto dayOfYear = DayOfYear(month, day, FebruaryLength(year));
    if (!dayOfYear)
        return std::nullopt;
    // Counting from 1 January turns an overflowing day into a real date: 29 February 2025 is day
    // 60, that is 1 March.
    return QDate(year, 1, 1).addDays(*dayOfYear - 1);
}
