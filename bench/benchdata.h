// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/datafile.h"
#include "files/privatefile.h"

#include <array>
#include <QDate>
#include <QList>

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

// The largest data file Kelbo reads (readDataFile's limit).
inline constexpr qint64 DataFileLimit = 64 * 1024 * 1024;

// Where the dates of growthDataFile's records fall.
enum class Dates {
    Year,      // spread over the year: few of them listed on any day
    Fortnight, // from today to 13 days later in turn: every one listed, or counted past the bound
};

// A data file of at most `size` bytes in the writer's layout (CR LF, windows-1252), with a
// start-up delay of `delay` seconds: birthdays in the first half, appointments in the second, as
// many as fit. `records` gets their number.
inline QByteArray growthDataFile(qint64 size, Dates dates, const QDate &today, int delay,
                                 qint64 *records)
{
    // Day, month and the year of an appointment, for each of the dates used in turn.
    QList<std::array<QByteArray, 3>> days;
    if (dates == Dates::Fortnight) {
        for (int k = 0; k < 14; ++k) {
            const QDate date = today.addDays(k);
            days.append({QByteArray::number(date.day()), QByteArray::number(date.month()),
                         QByteArray::number(date.year())});
        }
    } else {
        for (int i = 0; i < 12 * 28; ++i)
            days.append({QByteArray::number(1 + i % 28), QByteArray::number(1 + i / 28),
                         QByteArray::number(today.year())});
    }
    const QByteArray gap = "\r\n\r\n\r\n\r\n\r\n";
    const QByteArray appointmentMarker = "[Date RDV]\r\n";
    QByteArray bytes = "Kelbodates\r\n\r\n[Configuration]\r\n " + QByteArray::number(delay) +
                       " \r\n 1 \r\n 1 \r\n\r\n[Date Anniversaire]\r\n";
    bytes.reserve(size);
    qint64 count = 0;
    // Records until the file, closed by what must still follow, would hold more than `until`.
    const auto section = [&](qint64 until, const QByteArray &name, bool birthdays) {
        for (qint64 i = 0;; ++i) {
            const auto &[day, month, year] = days.at(i % days.size());
            const QByteArray record = day + "\r\n" + month + "\r\n" +
                                      (birthdays ? QByteArray("1970") : year) + "\r\n" + name +
                                      QByteArray::number(i) + "\r\n";
            if (bytes.size() + record.size() > until)
                return;
            bytes += record;
            ++count;
        }
    };
    section(size / 2, "Personne num\xe9ro ", true);
    bytes += gap + appointmentMarker;
    section(size - gap.size(), "Rendez-vous num\xe9ro ", false);
    bytes += gap;
    *records = count;
    return bytes;
}
