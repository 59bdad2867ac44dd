// Times "kelbo --list" on a data file of 1000 birthdays and 1000 appointments against a plain
// /bin/true, as whole processes started in turn (A B A B ...), and prints the medians and the
// median of the pairwise ratios; then the peak memory of each, as /usr/bin/time reports it.
// Usage: bench_list [runs] [kelbo binary]
#include "benchdata.h"
#include "data/textcodec.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <QDir>
#include <QFile>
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
} // namespace

int main(int argc, char *argv[])
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const QByteArray kelbo = argc > 2 ? QByteArray(argv[2]) : QByteArray(KELBO_BINARY);

    // Kelbo finds its data file under XDG_CONFIG_HOME.
    QTemporaryDir config;
    QDir().mkpath(config.filePath(QStringLiteral("kelbo")));
    QFile file(config.filePath(QStringLiteral("kelbo/Kelbconf.ini")));
    if (!config.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(encodeDataFile(fullDataFile())) < 0) {
        std::fprintf(stderr, "cannot write the data file in %s\n", qPrintable(config.path()));
        return 1;
    }
    file.close();
    setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData(), 1);

    const std::vector<const char *> list = {kelbo.constData(), "--list", "--date", "2026-03-12",
                                            nullptr};
    const std::vector<const char *> plain = {"/bin/true", nullptr};
    for (int i = 0; i < 2; ++i) { // warm-up: caches, dynamic loader
        runOnce(list);
        runOnce(plain);
    }
    std::vector<Run> a, b;
    std::vector<double> ratios;
    for (int i = 0; i < runs; ++i) {
        a.push_back(runOnce(list));
        b.push_back(runOnce(plain));
        if (!a.back().ok || !b.back().ok) {
            std::fprintf(stderr, "a run failed: %s --list\n", kelbo.constData());
            return 1;
        }
        ratios.push_back(a.back().wallSeconds / b.back().wallSeconds);
    }
    std::printf("kelbo --list on 1000 birthdays and 1000 appointments against /bin/true, %d runs "
                "each, in turn:\n",
                runs);
    report("kelbo --list", a);
    report("/bin/true", b);
    std::printf("  wall time ratio (median of pairs): %.1f\n", median(ratios));

    const QString scratch = config.filePath(QStringLiteral("peak"));
    const double listPeak = peakKilobytes(list, scratch);
    const double plainPeak = peakKilobytes(plain, scratch);
    if (listPeak < 0 || plainPeak < 0) {
        std::fprintf(stderr, "/usr/bin/time (Debian package time) is needed for peak memory\n");
        return 1;
    }
    std::printf("  peak memory: kelbo --list %.0f KiB, /bin/true %.0f KiB, ratio %.1f\n", listPeak,
                plainPeak, listPeak / plainPeak);
    return 0;
}
