// SPDX-License-Identifier: GPL-3.0-or-later
// Times the readers on data files of growing size, from 512 KiB up to the size limit (64 MiB),
// and prints the time per record: constant when the reading is linear in the file's size.
//  - Dates spread over the year (half birthdays, half appointments): the reminder pass and the
//    configuration window's loader, which keeps only a table's capacity but still reads to the
//    end of the file.
//  - Every date in the coming fortnight, so that every record makes a line: the pass, which
//    keeps a list's first lines and counts the rest, and what a start does before its window
//    shows, reading the file from the disk and the pass.
// Also printed: the page faults of one pass. Blocks of more than 32 MiB come fresh from the
// system at each allocation, and where page faults are dear they weigh on the largest files.
#include "benchdata.h"
#include "data/editortables.h"
#include "scan/scan.h"

#include <cstdio>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <sys/resource.h>

namespace
{
long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Nanoseconds per call of read, repeated for about a quarter of a second.
template <typename Read> double timePerCall(Read read)
{
    QElapsedTimer timer;
    timer.start();
    qint64 calls = 0;
    do {
        read();
        ++calls;
    } while (timer.elapsed() < 250);
    return double(timer.nsecsElapsed()) / double(calls);
}

// The sizes timed: doubling from 512 KiB to the limit.
QList<qint64> sizes()
{
    QList<qint64> out;
    for (qint64 size = DataFileLimit; size >= 512 * 1024; size /= 2)
        out.prepend(size);
    return out;
}

long passFaults(const QByteArray &bytes, const QDate &today, qsizetype *sink)
{
    const long before = pageFaults();
    *sink += ScanReminders(bytes, today).List3.size();
    return pageFaults() - before;
}
} // namespace

int main()
{
    const QDate today(2026, 3, 12);
    qsizetype sink = 0;

    std::printf("Dates spread over the year, half birthdays, half appointments:\n");
    std::printf("%10s %10s %11s %15s %12s %12s %16s\n", "records", "bytes", "pass (ms)",
                "pass ns/record", "faults/pass", "loader (ms)", "loader ns/record");
    for (const qint64 size : sizes()) {
        qint64 records = 0;
        const QByteArray bytes = growthDataFile(size, Dates::Year, today, 5, &records);
        const double pass = timePerCall([&] { sink += ScanReminders(bytes, today).List3.size(); });
        const long faults = passFaults(bytes, today, &sink);
        const double load =
            timePerCall([&] { sink += LoadEditorTables(bytes).AppointmentTable.count(); });
        std::printf("%10lld %10lld %11.1f %15.1f %12ld %12.1f %16.1f\n",
                    static_cast<long long>(records), static_cast<long long>(bytes.size()),
                    pass / 1e6, pass / double(records), faults, load / 1e6, load / double(records));
    }

    std::printf("\nEvery date in the coming fortnight: every record makes a line, each list keeps "
                "its first %lld;\nread + pass: the data file read from the disk, then the pass, "
                "as a start does before its window shows:\n",
                static_cast<long long>(MaxListLines));
    std::printf("%10s %10s %11s %15s %12s %12s %16s %19s\n", "records", "bytes", "pass (ms)",
                "pass ns/record", "faults/pass", "lines kept", "read + pass (ms)",
                "read + pass ns/rec");
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("Kelbconf.ini"));
    for (const qint64 size : sizes()) {
        qint64 records = 0;
        const QByteArray bytes = growthDataFile(size, Dates::Fortnight, today, 5, &records);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(bytes) != bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        file.close();
        const double pass = timePerCall([&] { sink += ScanReminders(bytes, today).List3.size(); });
        const long faults = passFaults(bytes, today, &sink);
        const ScanResult result = ScanReminders(bytes, today);
        const double start = timePerCall([&] {
            const Outcome<QByteArray> read = readDataFile(path);
            sink += ScanReminders(read.value, today).List1.size();
        });
        std::printf(
            "%10lld %10lld %11.1f %15.1f %12ld %12lld %16.1f %19.1f\n",
            static_cast<long long>(records), static_cast<long long>(bytes.size()), pass / 1e6,
            pass / double(records), faults,
            static_cast<long long>(result.List1.size() + result.List2.size() + result.List3.size()),
            start / 1e6, start / double(records));
    }
    return sink < 0 ? 1 : 0;
}
