// SPDX-License-Identifier: GPL-3.0-or-later
// Times "kelbo --list" on a data file of 1000 birthdays and 1000 appointments against its peer,
// the terminal reminder remind, reading the same entries for the same date (each birthday and
// appointment announced 14 days ahead, birthdays with the age), against a plain /bin/true (the
// cost of starting any process) and against qtcore_read, a QtCore-only program that reads the same
// file (the cost of starting QtCore): whole processes started in turn (A B C D A B C D ...). Prints
// the medians and the medians of the pairwise ratios, checks the aim (kelbo within 1.2 times
// remind) and prints PASS or MISS; then the peak memory of each, as /usr/bin/time reports it.
// With --ratios FILE it also appends the remind comparison to FILE as one line
// "list KELBO_MS REMIND_MS RATIO" for the summary that gui_bench.sh prints.
// Usage: bench_list [--ratios FILE] [runs] [kelbo binary]
#include "benchdata.h"
#include "data/textcodec.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace
{
// The aim for kelbo --list: at most this many times remind's wall time.
constexpr double ListAim = 1.2;

struct Run {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    bool ok = false;
};

double seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Starts argv with its output thrown away and waits for it, with the kernel's figures.
Run runOnce(const std::vector<const char *> &argv)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    Run run;
    const double start = now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char *const *>(argv.data()),
                    environ) == 0) {
        int status = 0;
        rusage usage{};
        if (wait4(pid, &status, 0, &usage) == pid) {
            run.wallSeconds = now() - start;
            run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double medianWall(const std::vector<Run> &runs)
{
    std::vector<double> wall;
    for (const Run &r : runs)
        wall.push_back(r.wallSeconds);
    return median(wall);
}

void report(const char *name, const std::vector<Run> &runs)
{
    std::vector<double> wall, cpu;
    for (const Run &r : runs) {
        wall.push_back(r.wallSeconds);
        cpu.push_back(r.cpuSeconds);
    }
    std::printf("  %-14s wall %7.2f ms (min %.2f, max %.2f)  cpu %7.2f ms\n", name,
                median(wall) * 1e3, *std::min_element(wall.begin(), wall.end()) * 1e3,
                *std::max_element(wall.begin(), wall.end()) * 1e3, median(cpu) * 1e3);
}

// Peak memory in KiB, the median of a few runs under /usr/bin/time. The kernel's figure for a
// child started from here would include this process's own memory, so a small process starts it.
double peakKilobytes(std::vector<const char *> argv, const QString &scratch)
{
    const QByteArray out = QFile::encodeName(scratch);
    argv.insert(argv.begin(), {"/usr/bin/time", "-f", "%M", "-o", out.constData()});
    std::vector<double> peaks;
    for (int i = 0; i < 5; ++i) {
        QFile::remove(scratch);
        if (!runOnce(argv).ok)
            return -1;
        QFile file(scratch);
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        peaks.push_back(file.readAll().trimmed().toDouble());
    }
    return median(peaks);
}

const char *const MonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The entries as reminders for remind, with the texts of Kelbo's lists: a birthday every year with
// the age reached, an appointment on its date (every year without a year), both announced from
// 14 days ahead like Kelbo's fortnight.
QByteArray remindFile(const BenchEntries &entries)
{
    QByteArray out;
    const auto date = [](const Entry &e) {
        const qint64 month = e.month.toNumber().value_or(1);
        return QByteArray::number(e.day.toNumber().value_or(1)) + ' ' +
               MonthNames[std::clamp<qint64>(month, 1, 12) - 1];
    };
    for (int i = 1; i <= entries.birthdays.count(); ++i) {
        const Entry &e = entries.birthdays.at(i);
        const qint64 year = e.year.toNumber().value_or(0);
        out += "REM " + date(e) + " +14 MSG Dans %b, on fetera ";
        if (year > 0)
            out += "les [year(trigdate())-" + QByteArray::number(year) + "] ans de ";
        else
            out += "l'anniversaire de ";
        out += e.name.toText().toUtf8() + '\n';
    }
    for (int i = 1; i <= entries.appointments.count(); ++i) {
        const Entry &e = entries.appointments.at(i);
        const qint64 year = e.year.toNumber().value_or(0);
        out += "REM " + date(e) + (year > 0 ? ' ' + QByteArray::number(year) : QByteArray()) +
               " +14 MSG Plus que %b pour : " + e.name.toText().toUtf8() + '\n';
    }
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

int main(int argc, char *argv[])
{
    QString ratiosPath;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--ratios") == 0) {
        ratiosPath = QFile::decodeName(argv[2]);
        first = 3;
    }
    const int runs = argc > first ? std::max(1, std::atoi(argv[first])) : 30;
    const QByteArray kelbo =
        argc > first + 1 ? QByteArray(argv[first + 1]) : QByteArray(KELBO_BINARY);
    const QByteArray remind =
        QFile::encodeName(QStandardPaths::findExecutable(QStringLiteral("remind")));
    if (remind.isEmpty()) {
        std::fprintf(stderr,
                     "remind (Debian package remind) is needed as the peer of kelbo --list\n");
        return 1;
    }

    // Kelbo finds its data file under XDG_CONFIG_HOME; remind reads its own file, made of the
    // same entries.
    QTemporaryDir config;
    const BenchEntries entries = fullEntries();
    const QString reminders = config.filePath(QStringLiteral("reminders.rem"));
    if (!config.isValid() || !QDir().mkpath(config.filePath(QStringLiteral("kelbo"))) ||
        !writeFile(config.filePath(QStringLiteral("kelbo/Kelbconf.ini")),
                   encodeDataFile(formatDataFile(Settings::defaults(), entries.birthdays,
                                                 entries.appointments))) ||
        !writeFile(reminders, remindFile(entries))) {
        std::fprintf(stderr, "cannot write the data files in %s\n", qPrintable(config.path()));
        return 1;
    }
    setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData(), 1);

    const QByteArray remindersPath = QFile::encodeName(reminders);
    const std::vector<const char *> list = {kelbo.constData(), "--list", "--date", "2026-03-12",
                                            nullptr};
    const std::vector<const char *> peer = {remind.constData(), "-q", remindersPath.constData(),
                                            "2026-03-12", nullptr};
    const std::vector<const char *> plain = {"/bin/true", nullptr};
    const QByteArray dataFile =
        QFile::encodeName(config.filePath(QStringLiteral("kelbo/Kelbconf.ini")));
    const std::vector<const char *> floor = {QTCORE_READ, dataFile.constData(), nullptr};
    for (int i = 0; i < 2; ++i) { // warm-up: caches, dynamic loader
        runOnce(list);
        runOnce(peer);
        runOnce(plain);
        runOnce(floor);
    }
    std::vector<Run> a, b, c, d;
    std::vector<double> peerRatios, plainRatios, floorRatios, floorPeerRatios;
    for (int i = 0; i < runs; ++i) {
        a.push_back(runOnce(list));
        b.push_back(runOnce(peer));
        c.push_back(runOnce(plain));
        d.push_back(runOnce(floor));
        if (!a.back().ok || !b.back().ok || !c.back().ok || !d.back().ok) {
            std::fprintf(stderr, "a run failed: %s --list, remind, /bin/true or qtcore_read\n",
                         kelbo.constData());
            return 1;
        }
        peerRatios.push_back(a.back().wallSeconds / b.back().wallSeconds);
        plainRatios.push_back(a.back().wallSeconds / c.back().wallSeconds);
        floorRatios.push_back(a.back().wallSeconds / d.back().wallSeconds);
        floorPeerRatios.push_back(d.back().wallSeconds / b.back().wallSeconds);
    }
    std::printf("kelbo --list on 1000 birthdays and 1000 appointments against remind on the same "
                "entries, /bin/true and qtcore_read, %d runs each, in turn:\n",
                runs);
    report("kelbo --list", a);
    report("remind", b);
    report("/bin/true", c);
    report("qtcore_read", d);
    const double ratio = median(peerRatios);
    std::printf(
        "  wall time ratio (median of pairs): %.2f against remind, %.1f against /bin/true, %.2f "
        "against qtcore_read (which is itself %.2f times remind)\n",
        ratio, median(plainRatios), median(floorRatios), median(floorPeerRatios));
    std::printf("  aim: kelbo --list at most %.2f times remind: %s\n", ListAim,
                ratio <= ListAim ? "PASS" : "MISS");
    if (!ratiosPath.isEmpty()) {
        QFile file(ratiosPath);
        if (!file.open(QIODevice::Append | QIODevice::Text) ||
            file.write(QStringLiteral("list %1 %2 %3\n")
                           .arg(medianWall(a) * 1e3, 0, 'f', 2)
                           .arg(medianWall(b) * 1e3, 0, 'f', 2)
                           .arg(ratio, 0, 'f', 2)
                           .toUtf8()) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(ratiosPath));
            return 1;
        }
    }

    const QString scratch = config.filePath(QStringLiteral("peak"));
    const double listPeak = peakKilobytes(list, scratch);
    const double peerPeak = peakKilobytes(peer, scratch);
    const double plainPeak = peakKilobytes(plain, scratch);
    if (listPeak < 0 || peerPeak < 0 || plainPeak < 0) {
        std::fprintf(stderr, "/usr/bin/time (Debian package time) is needed for peak memory\n");
        return 1;
    }
    std::printf(
        "  peak memory: kelbo --list %.0f KiB, remind %.0f KiB (ratio %.1f), /bin/true %.0f "
        "KiB\n",
        listPeak, peerPeak, listPeak / peerPeak, plainPeak);
    return 0;
}
