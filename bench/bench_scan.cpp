// SPDX-License-Identifier: GPL-3.0-or-later
// Times the whole reminder pass (decode, parse, compute) on a generated data file of 1000
// birthdays and 1000 appointments, and prints the time per pass.
#include "benchdata.h"
#include "data/textcodec.h"
#include "scan/scan.h"

#include <cstdio>
#include <QElapsedTimer>

int main(int argc, char *argv[])
{
    const int passes = argc > 1 ? std::atoi(argv[1]) : 2000;
    const QByteArray bytes = encodeDataFile(fullDataFile());
    const QDate today(2026, 3, 12);

    qsizetype sink = 0;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < passes; ++i) {
        const ScanResult result = ScanReminders(bytes, today);
        sink += result.List1.size() + result.List3.size();
    }
    const double perPass = double(timer.nsecsElapsed()) / passes / 1000.0;
    std::printf("pass over %lld bytes (1000 birthdays, 1000 appointments): %.1f us per pass "
                "(%d passes, %lld lines)\n",
                static_cast<long long>(bytes.size()), perPass, passes,
                static_cast<long long>(sink / passes));
    return 0;
}
