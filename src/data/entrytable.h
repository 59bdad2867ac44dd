// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cell.h"

#include <QList>
#include <QString>

// One birthday (day, month, year of birth, name) or one appointment (day, month, year, text).
// Day and month hold digit texts; the year holds a digit text or the number 0 when no year
// was given.
struct Entry {
    Cell day;
    Cell month;
    Cell year;
    Cell name;

    friend bool operator==(const Entry &, const Entry &) = default;
};

// A table of at most Capacity entries, numbered from 1 to count().
class EntryTable
{
public:
    static constexpr int Capacity = 1000;

    int count() const { return int(m_entries.size()); }
    bool isFull() const { return count() >= Capacity; }

    // Entry number index, 1 to count().
    const Entry &at(int index) const { return m_entries.at(index - 1); }

    // Adds an entry after the last one; refused (false) when the table is full.
    bool append(const Entry &entry);
    // Removes entry number index and closes the gap.
    void remove(int index);
    void clear() { m_entries.clear(); }

    // Compares with the loose cell rules: "05" equals 5.
    friend bool operator==(const EntryTable &, const EntryTable &) = default;
    // Same entries with the same kinds of cells and the same values: "05" is not 5.
    bool sameAs(const EntryTable &other) const;

private:
    QList<Entry> m_entries;
};

// The box of a new entry that holds a wrong value, and what to tell the user about it.
struct EntryProblem {
    enum class Field { None, Name, Day, Month, Year };
    Field field = Field::None;
    QString message; // in French, empty when the entry is good

    explicit operator bool() const { return field != Field::None; }
};

// The earliest year of birth the configuration window takes.
inline constexpr int FirstBirthYear = 1000;

// Whether the entry's year is a year of birth (a birthday) or any year (an appointment).
enum class YearRule { AnyYear, YearOfBirth };

// Checks an entry as typed in the configuration window's boxes, in the order of the boxes: a
// name that is not only blanks, a day from 1 to 31, a month from 1 to 12, a day that the month
// has (29 February included) and, for a year of birth, 0 or nothing (unknown) or a year from
// 1000 to thisYear. Returns the first problem found.
EntryProblem checkNewEntry(const QString &name, const QString &day, const QString &month,
                           const QString &year, YearRule rule, int thisYear);
