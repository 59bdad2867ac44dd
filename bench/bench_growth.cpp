// SPDX-License-Identifier: GPL-3.0-or-later
// Times both readers on data files of growing size (1 000 to 1 000 000 records, half birthdays,
// half appointments) and prints the time per record: constant when the reading is linear in the
// file's size. The loader keeps only a table's capacity but still reads to the end of the file.
// Also printed: the page faults of one pass. Blocks of more than 32 MiB come fresh from the
// system at each allocation, and where page faults are dear they weigh on the largest file.
#include "data/datafile.h"
#include "scan/scan.h"

#include <cstdio>
#include <QElapsedTimer>
#include <sys/resource.h>

namespace
{
// count records in the writer's layout, spread over the year.
QByteArray dataFile(int count)
{
    QByteArray bytes = "Kelbodates\r\n\r\n[Configuration]\r\n 5 \r\n 1 \r\n 1 \r\n\r\n";
    bytes.reserve(qsizetype(count) * 40);
    const auto section = [&bytes](const char *marker, int records, const char *year) {
        bytes += marker;
        for (int i = 0; i < records; ++i) {
            bytes += QByteArray::number(1 + i % 28) + "\r\n" + QByteArray::number(1 + i / 28 % 12) +
                     "\r\n" + year + "\r\nPersonne num\xe9ro " + QByteArray::number(i) + "\r\n";
        }
        bytes += "\r\n\r\n\r\n\r\n\r\n";
    };
    section("[Date Anniversaire]\r\n", count / 2, "1970");
    section("[Date RDV]\r\n", count - count / 2, "2026");
    return bytes;
}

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
} // namespace

int main()
{
    const QDate today(2026, 3, 12);
    std::printf("%10s %12s %12s %16s %14s %12s %16s\n", "records", "bytes", "pass (ms)",
                "pass ns/record", "faults/pass", "loader (ms)", "loader ns/record");
    for (int count : {1000, 10000, 100000, 1000000}) {
        const QByteArray bytes = dataFile(count);
        qsizetype sink = 0;
        const double pass = timePerCall([&] { sink += ScanReminders(bytes, today).List3.size(); });
        const long faultsBefore = pageFaults();
        sink += ScanReminders(bytes, today).List3.size();
        const long faults = pageFaults() - faultsBefore;
        const double load =
            timePerCall([&] { sink += LoadEditorTables(bytes).AppointmentTable.count(); });
        std::printf("%10d %12lld %12.3f %16.1f %14ld %12.3f %16.1f\n", count,
                    static_cast<long long>(bytes.size()), pass / 1e6, pass / count, faults,
                    load / 1e6, load / count);
        if (sink < 0)
            return 1;
    }
    return 0;
}
