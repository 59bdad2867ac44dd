// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the GUI benchmarks' data file: 1000 birthdays and 1000 appointments spread over the
// year, none of them today, with the given start-up delay; with "birthday-today", the first
// birthday falls today, which lights the tray icon's candle. With "fortnight BYTES", a file of
// at most BYTES bytes whose birthdays and appointments all fall in the coming fortnight
// (benchdata.h); it prints how many records it holds.
// Usage: gui_datafile PATH DELAY_SECONDS [birthday-today | fortnight BYTES]
#include "benchdata.h"
#include "data/datafile.h"
#include "data/textcodec.h"

#include <cstdio>
#include <cstring>
#include <QDate>
#include <QFile>

int main(int argc, char *argv[])
{
    const bool fortnight = argc == 5 && std::strcmp(argv[3], "fortnight") == 0;
    if (argc < 3 || (argc == 4 && std::strcmp(argv[3], "birthday-today") != 0) ||
        (argc == 5 && !fortnight) || argc > 5) {
        std::fprintf(stderr,
                     "usage: gui_datafile PATH DELAY_SECONDS [birthday-today | fortnight BYTES]\n");
        return 2;
    }
    const QDate today = QDate::currentDate();
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (fortnight) {
        qint64 records = 0;
        const QByteArray bytes = growthDataFile(std::atoll(argv[4]), Dates::Fortnight, today,
                                                std::atoi(argv[2]), &records);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        std::printf("%lld\n", static_cast<long long>(records));
        return 0;
    }
    // Day and month of an entry, moved a day on when it would fall today.
    const auto dayOf = [&today](int i) {
        int day = 1 + i % 28;
        const int month = 1 + (i / 28) % 12;
        if (day == today.day() && month == today.month())
            day = day % 28 + 1;
        return std::pair{day, month};
    };
    const bool birthdayToday = argc > 3;
    EntryTable birthdays;
    EntryTable appointments;
    if (birthdayToday)
        birthdays.append({Cell(QString::number(today.day())), Cell(QString::number(today.month())),
                          Cell(QStringLiteral("1990")), Cell(QStringLiteral("Alice"))});
    for (int i = 0; i < EntryTable::Capacity; ++i) {
        const auto [day, month] = dayOf(i);
        // With a birthday today the table is full one entry early and refuses the last one.
        birthdays.append({Cell(QString::number(day)), Cell(QString::number(month)),
                          Cell(QString::number(1950 + i % 60)),
                          Cell(QStringLiteral("Anniversaire numéro %1").arg(i))});
        appointments.append(
            {Cell(QString::number(day)), Cell(QString::number(month)),
             Cell(QString::number(today.year() + i % 2)),
             Cell(QStringLiteral("Rendez-vous numéro %1, salle %2").arg(i).arg(i % 7))});
    }
    const Settings settings{Cell(std::atoi(argv[2])), Cell(1), Cell(1)};
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(encodeDataFile(formatDataFile(settings, birthdays, appointments))) < 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
