#pragma once

#include "data/datafile.h"

// The benchmarks' data file: 1000 birthdays and 1000 appointments spread over the year, names
// with accents and commas, as the writer lays them out.
inline QString fullDataFile()
{
    EntryTable birthdays;
    EntryTable appointments;
    for (int i = 0; i < EntryTable::Capacity; ++i) {
        const int day = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        birthdays.append({Cell(QString::number(day)), Cell(QString::number(month)),
                          Cell(QString::number(1950 + i % 60)),
                          Cell(QStringLiteral("Anniversaire numéro %1").arg(i))});
        appointments.append(
            {Cell(QString::number(day)), Cell(QString::number(month)),
             Cell(QString::number(2026 + i % 2)),
             Cell(QStringLiteral("Rendez-vous numéro %1, salle %2").arg(i).arg(i % 7))});
    }
    return formatDataFile(Settings::defaults(), birthdays, appointments);
}
