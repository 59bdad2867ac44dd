// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/datafile.h"

// The benchmarks' entries: 1000 birthdays and 1000 appointments spread over the year, names with
// accents and commas.
struct BenchEntries {
    EntryTable birthdays;
    EntryTable appointments;
};

inline BenchEntries fullEntries()
{
    BenchEntries entries;
    for (int i = 0; i < EntryTable::Capacity; ++i) {
        const int day = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        entries.birthdays.append({Cell(QString::number(day)), Cell(QString::number(month)),
                                  Cell(QString::number(1950 + i % 60)),
                                  Cell(QStringLiteral("Anniversaire numéro %1").arg(i))});
        entries.appointments.append(
            {Cell(QString::number(day)), Cell(QString::number(month)),
             Cell(QString::number(2026 + i % 2)),
             Cell(QStringLiteral("Rendez-vous numéro %1, salle %2").arg(i).arg(i % 7))});
    }
    return entries;
}

// The same entries as Kelbo's data file, as the writer lays them out.
inline QString fullDataFile()
{
    const BenchEntries entries = fullEntries();
    return formatDataFile(Settings::defaults(), entries.birthdays, entries.appointments);
}
