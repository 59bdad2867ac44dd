#pragma once

#include "cell.h"

#include <QList>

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

    friend bool operator==(const EntryTable &, const EntryTable &) = default;

private:
    QList<Entry> m_entries;
};
