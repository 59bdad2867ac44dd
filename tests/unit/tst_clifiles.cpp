// SPDX-License-Identifier: GPL-3.0-or-later
// What the command line writes and reads when the target is not a plain file or the disk says
// no: the calendar export into devices, FIFOs, sockets, folders and links; an export that fails
// partway (a full disk, a file size limit, a failing sync or rename), which must leave the old
// calendar byte for byte; standard output that cannot take what is printed; contacts read from a
// pipe, a FIFO, standard input or a device. Every reason is French.
#include "kelborun.h"
#include "testsupport.h"

#include <csignal>
#include <cstring>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
using Run = KelboRun;

struct stat lstatOf(const QString &path)
{
    struct stat info {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

bool straceWorks()
{
    QProcess probe;
    probe.start(QStringLiteral("strace"), {QStringLiteral("-qq"), QStringLiteral("-o"),
                                           QStringLiteral("/dev/null"), QStringLiteral("true")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}

constexpr qint64 MaxBytesShown = 64 * 1024 * 1024;
const QByteArray OldCalendar = "BEGIN:VCALENDAR\r\nX-ANCIEN:oui\r\nEND:VCALENDAR\r\n";
const QByteArray OneCard = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Zoé Martin\r\nBDAY:1980-05-03\r\n"
                           "END:VCARD\r\n";
} // namespace

class TestCommandLineFiles : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

    QString dataFile() const { return m_config.filePath(QStringLiteral("kelbo/Kelbconf.ini")); }

    Run kelbo(const QStringList &args, const KelboLaunch &launch = {})
    {
        return runKelbo(m_config.path(), args, {}, launch);
    }

private slots:
    void init()
    {
        QDir(m_config.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_config.filePath(QStringLiteral("kelbo"))));
        writeFile(dataFile(), fixture(QStringLiteral("exchange.ini")));
    }

    // A regular file (new or old, or behind a link) is replaced as a whole; any other existing
    // target is written in place as a shell's redirection would, and keeps what it is; a folder
    // and a socket are refused.
    void exportTargets_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("reason"); // after "Impossible d'écrire le fichier PATH : "

        QTest::newRow("a new file") << "new" << 0 << "";
        QTest::newRow("an old file") << "old" << 0 << "";
        QTest::newRow("a link to an old file") << "link" << 0 << "";
        QTest::newRow("a FIFO with a reader") << "fifo" << 0 << "";
        QTest::newRow("the device /dev/full") << "/dev/full" << 1 << "plus de place sur le disque";
        QTest::newRow("a folder") << "folder" << 1 << "c'est un dossier, pas un fichier";
        QTest::newRow("a socket") << "socket" << 1 << "c'est une socket, pas un fichier";
    }

    void exportTargets()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QString, reason);

        QTemporaryDir out;
        QString path = out.filePath(QStringLiteral("kelbo.ics"));
        const QString behind = out.filePath(QStringLiteral("vrai.ics"));
        std::unique_ptr<QProcess> reader;
        int listening = -1;
        const auto closeSocket = qScopeGuard([&] {
            if (listening >= 0)
                ::close(listening);
        });
        if (target == QLatin1String("old")) {
            writeFile(path, OldCalendar);
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
        } else if (target == QLatin1String("link")) {
            writeFile(behind, OldCalendar);
            QVERIFY(QFile::link(behind, path));
        } else if (target == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            reader = std::make_unique<QProcess>();
            reader->start(QStringLiteral("cat"), {path});
            QVERIFY(reader->waitForStarted());
        } else if (target == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (target == QLatin1String("socket")) {
            listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray name = QFile::encodeName(path);
            std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
            QVERIFY(::bind(listening, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0);
        } else if (target.startsWith(u'/')) {
            path = target;
        }
        const struct stat before = lstatOf(path);

        const Run run = kelbo({QStringLiteral("--export-ics"), path});
        QCOMPARE(run.out, QString());
        QCOMPARE(run.err, reason.isEmpty() ? QString()
                                           : QStringLiteral("Impossible d'écrire le fichier %1 : "
                                                            "%2\n")
                                                 .arg(path, reason));
        QCOMPARE(run.status, status);

        // The target is still what it was: a device stays a device, a link a link.
        const struct stat after = lstatOf(path);
        if (target != QLatin1String("new")) {
            QCOMPARE(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
            QCOMPARE(after.st_rdev, before.st_rdev);
        }
        QByteArray written;
        if (target == QLatin1String("new")) {
            written = contents(path);
            QCOMPARE(after.st_mode & 07777, mode_t(0600)); // birthdays are personal data
        } else if (target == QLatin1String("old")) {
            written = contents(path);
            QCOMPARE(after.st_mode & 07777, mode_t(0644));
        } else if (target == QLatin1String("link")) {
            written = contents(behind);
        } else if (target == QLatin1String("fifo")) {
            QVERIFY(reader->state() == QProcess::NotRunning || reader->waitForFinished(10000));
            written = reader->readAllStandardOutput();
        }
        if (status == 0) {
            QVERIFY2(written.startsWith("BEGIN:VCALENDAR\r\n"), written.left(100).constData());
            QVERIFY(written.contains("SUMMARY:Anniversaire de Marie"));
        }
    }

    // A path that names one of kelbo's open descriptors is that descriptor, written where the
    // shell opened it: "kelbo --export-ics /dev/stdout >> log" appends to log and never replaces
    // it (the earlier lines stay, the file stays the same file); "-" is standard output.
    void exportToAnOpenDescriptor_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("redirect"); // how the shell opens the log for kelbo
        QTest::newRow("/dev/stdout, appended") << "/dev/stdout"
                                               << ">>";
        QTest::newRow("/dev/stdout, truncated") << "/dev/stdout"
                                                << ">";
        QTest::newRow("/dev/stderr") << "/dev/stderr"
                                     << "2>>";
        QTest::newRow("/dev/fd/1") << "/dev/fd/1"
                                   << ">>";
        QTest::newRow("/proc/self/fd/1") << "/proc/self/fd/1"
                                         << ">>";
        QTest::newRow("/dev/fd/3, another descriptor") << "/dev/fd/3"
                                                       << "3>>";
        QTest::newRow("a link to /dev/stdout") << "LINK"
                                               << ">>";
        QTest::newRow("-") << "-"
                           << ">>";
    }

    void exportToAnOpenDescriptor()
    {
        QFETCH(QString, target);
        QFETCH(QString, redirect);
        QTemporaryDir out;
        const QString log = out.filePath(QStringLiteral("journal"));
        const QByteArray earlier = "ligne d'avant\n";
        writeFile(log, earlier);
        const ino_t inode = lstatOf(log).st_ino;
        if (target == QLatin1String("LINK")) {
            target = out.filePath(QStringLiteral("sortie"));
            QVERIFY(QFile::link(QStringLiteral("/dev/stdout"), target));
        }
        KelboLaunch launch;
        launch.wrapper =
            QStringList{QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("exec \"$0\" \"$@\" %1\"$KELBO_LOG\"").arg(redirect)};
        // Run from the log's folder, where a file named "-" would land.
        const QString folder = out.path();
        launch.prepare = [folder](QProcess &process) { process.setWorkingDirectory(folder); };
        QProcessEnvironment env;
        env.insert(QStringLiteral("KELBO_LOG"), log);
        const Run run =
            runKelbo(m_config.path(), {QStringLiteral("--export-ics"), target}, env, launch);
        QCOMPARE(run.status, 0);
        if (!redirect.startsWith(u'2'))
            QCOMPARE(run.err, QString());
        QCOMPARE(run.out, QString());
        const QByteArray written = contents(log);
        const QByteArray kept = redirect == QLatin1String(">") ? QByteArray() : earlier;
        QVERIFY2(written.startsWith(kept + "BEGIN:VCALENDAR\r\n"), written.left(200).constData());
        QVERIFY(written.endsWith("END:VCALENDAR\r\n"));
        QCOMPARE(lstatOf(log).st_ino, inode);
        // Nothing else was written there: no file "-", no copy beside the log.
        QCOMPARE(
            QDir(out.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            target.startsWith(out.path()) ? QStringList({"journal", "sortie"})
                                          : QStringList{"journal"});
    }

    // A calendar that cannot be written whole leaves the old one byte for byte and nothing beside
    // it, and says why in French with status 1: injected system errors at each step, a file size
    // limit, and, where the test may mount one, a really full disk.
    void exportFailureKeepsTheOldCalendar_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");

        QTest::newRow("the disk is full at the first write") << "inject=write:error=ENOSPC:when=1"
                                                             << "plus de place sur le disque";
        QTest::newRow("the sync fails") << "inject=fdatasync:error=EIO"
                                        << "erreur d'entrée/sortie";
        QTest::newRow("the rename fails") << "inject=rename,renameat,renameat2:error=EIO"
                                          << "erreur d'entrée/sortie";
        QTest::newRow("the rename crosses disks")
            << "inject=rename,renameat,renameat2:error=EXDEV"
            << "le fichier et son remplaçant ne sont pas sur le même disque";
        QTest::newRow("a file size limit") << "size limit"
                                           << "fichier trop grand";
        QTest::newRow("a full tmpfs") << "full disk"
                                      << "plus de place sur le disque";
    }

    void exportFailureKeepsTheOldCalendar()
    {
        QFETCH(QString, how);
        QFETCH(QString, reason);

        QTemporaryDir out;
        const QString folder = out.filePath(QStringLiteral("calendriers"));
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/kelbo.ics");
        writeFile(path, OldCalendar);

        KelboLaunch launch;
        Run run;
        if (how.startsWith(QLatin1String("inject="))) {
            if (!straceWorks())
                QSKIP("strace cannot trace here (not installed, or tracing is not allowed)");
#if defined(__SANITIZE_ADDRESS__)
            if (how.contains(QStringLiteral(":when=")))
                QSKIP("counted injections do not hold in a sanitizer build");
#endif
            const QString calls = how.section(u'=', 1, 1).section(u':', 0, 0);
            launch.wrapper = QStringList{QStringLiteral("strace"),
                                         QStringLiteral("-qq"),
                                         QStringLiteral("-f"),
                                         QStringLiteral("-o"),
                                         QStringLiteral("/dev/null"),
                                         QStringLiteral("-e"),
                                         QStringLiteral("trace=") + calls,
                                         QStringLiteral("-e"),
                                         how};
            // LeakSanitizer stops the process with ptrace to look for leaks, which a traced
            // process cannot allow: in a sanitizer build it would fail at the exit.
            QProcessEnvironment env;
            env.insert(QStringLiteral("ASAN_OPTIONS"),
                       qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":detect_leaks=0"));
            run = runKelbo(m_config.path(), {QStringLiteral("--export-ics"), path}, env, launch);
        } else if (how == QLatin1String("size limit")) {
            launch.prepare = [](QProcess &process) {
                process.setChildProcessModifier([] {
                    std::signal(SIGXFSZ, SIG_IGN);
                    const rlimit limit{100, 100};
                    ::setrlimit(RLIMIT_FSIZE, &limit);
                });
            };
            run = kelbo({QStringLiteral("--export-ics"), path}, launch);
        } else {
            if (::geteuid() != 0 ||
                QProcess::execute(QStringLiteral("unshare"),
                                  {QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                   QStringLiteral("private"), QStringLiteral("mount"),
                                   QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                   QStringLiteral("tmpfs"), folder}) != 0)
                QSKIP("mounting a small tmpfs needs root, unshare and the right to mount");
            // A tmpfs of 16 KiB in a mount namespace of its own, filled but for the old
            // calendar; the folder's contents are copied out before the namespace goes.
            const QString mountScript =
                QStringLiteral("set -e\n"
                               "mnt=$1; old=$2; shift 2\n"
                               "mount -t tmpfs -o size=16k tmpfs \"$mnt\"\n"
                               "printf '%s' \"$old\" > \"$mnt/kelbo.ics\"\n"
                               "dd if=/dev/zero of=\"$mnt/plein\" bs=512 2>/dev/null || true\n"
                               "set +e\n"
                               "\"$@\"\n"
                               "status=$?\n"
                               "cp \"$mnt/kelbo.ics\" \"$mnt/../apres.ics\"\n"
                               "ls -A \"$mnt\" > \"$mnt/../liste\"\n"
                               "exit $status\n");
            launch.wrapper = QStringList{QStringLiteral("unshare"),
                                         QStringLiteral("--mount"),
                                         QStringLiteral("--propagation"),
                                         QStringLiteral("private"),
                                         QStringLiteral("bash"),
                                         QStringLiteral("-c"),
                                         mountScript,
                                         QStringLiteral("kelbo-test"),
                                         folder,
                                         QString::fromLatin1(OldCalendar)};
            run = kelbo({QStringLiteral("--export-ics"), path}, launch);
            QCOMPARE(contents(out.filePath(QStringLiteral("liste"))),
                     QByteArray("kelbo.ics\nplein\n"));
            QCOMPARE(contents(out.filePath(QStringLiteral("apres.ics"))), OldCalendar);
        }
        QCOMPARE(run.err,
                 QStringLiteral("Impossible d'écrire le fichier %1 : %2\n").arg(path, reason));
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString());
        QCOMPARE(contents(path), OldCalendar);
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("kelbo.ics")});
    }

    // Whatever a mode prints must reach standard output: a full device there fails the command
    // with a French reason, as coreutils' commands do.
    void standardOutputFailures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--list") << QStringList{"--list", "--date", "2026-03-12"};
        QTest::newRow("--export-ics") << QStringList{"--export-ics"};
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("--import --dry-run") << QStringList{"--import", "CARDS", "--dry-run"};
    }

    void standardOutputFailures()
    {
        QFETCH(QStringList, args);
        const QString cards = m_config.filePath(QStringLiteral("carte.vcf"));
        writeFile(cards, OneCard);
        args.replaceInStrings(QStringLiteral("CARDS"), cards);
        const QByteArray before = contents(dataFile());

        KelboLaunch launch;
        launch.prepare = [](QProcess &process) {
            process.setStandardOutputFile(QStringLiteral("/dev/full"));
        };
        const Run run = kelbo(args, launch);
        QCOMPARE(run.err, QStringLiteral("Erreur d'écriture : plus de place sur le disque\n"));
        QCOMPARE(run.status, 1);
        QCOMPARE(contents(dataFile()), before);

        // The same with somewhere to write succeeds.
        const Run good = kelbo(args);
        QCOMPARE(good.err, QString());
        QCOMPARE(good.status, 0);
        QVERIFY(!good.out.isEmpty());
    }

    // Contacts come from a file, a pipe, a FIFO or standard input; a device is refused at once
    // and never read without end, and standard input that never ends is read up to the cap.
    void importInputs_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");

        QTest::newRow("standard input from a pipe") << "pipe" << 0 << "";
        QTest::newRow("a FIFO with a writer") << "fifo" << 0 << "";
        QTest::newRow("the device /dev/zero")
            << "/dev/zero" << 2
            << "Impossible de lire le fichier /dev/zero : ce n'est pas un fichier ordinaire\n";
        QTest::newRow("standard input that never ends")
            << "endless" << 2
            << "Impossible de lire le fichier (entrée standard) : fichier trop grand (Kelbo en "
               "garde 64 Mio au plus, photos non comprises)\n";
        // Photos are dropped as they are read: the limit is on names and dates.
        QTest::newRow("an export of 70 MB, photos included") << "photos" << 0 << "";
    }

    void importInputs()
    {
        QFETCH(QString, input);
        QFETCH(int, status);
        QFETCH(QString, err);

        const QByteArray before = contents(dataFile());
        QTemporaryDir out;
        QString path = input;
        KelboLaunch launch;
        std::unique_ptr<QProcess> writer;
        if (input == QLatin1String("pipe")) {
            path = QStringLiteral("-");
            launch.prepare = [](QProcess &process) {
                QObject::connect(&process, &QProcess::started, &process, [&process] {
                    process.write(OneCard);
                    process.closeWriteChannel();
                });
            };
        } else if (input == QLatin1String("fifo")) {
            path = out.filePath(QStringLiteral("cartes.vcf"));
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            // The shell opens the FIFO in the child, where waiting for the reader blocks nobody.
            writer = std::make_unique<QProcess>();
            writer->start(QStringLiteral("sh"),
                          {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" > \"$2\""),
                           QStringLiteral("sh"), QString::fromUtf8(OneCard), path});
        } else if (input == QLatin1String("photos")) {
            path = out.filePath(QStringLiteral("avec-photos.vcf"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            const QByteArray photoLine = " " + QByteArray(74, 'A') + "\r\n";
            // One card with a photo of 70 MB, folded as vCard 3 writes it.
            const qsizetype end = OneCard.indexOf("END:VCARD");
            file.write(OneCard.left(end) + "PHOTO;ENCODING=b;TYPE=JPEG:" + QByteArray(48, 'A') +
                       "\r\n");
            for (int i = 0; i < 70 * 1000 * 1000 / 77; ++i)
                file.write(photoLine);
            file.write(OneCard.mid(end));
            QVERIFY(file.size() > MaxBytesShown);
        } else if (input == QLatin1String("endless")) {
            path = QStringLiteral("-");
            launch.prepare = [](QProcess &process) {
                process.setStandardInputFile(QStringLiteral("/dev/zero"));
            };
        }
        const Run run = kelbo({QStringLiteral("--import"), path}, launch);
        QCOMPARE(run.err, err);
        QCOMPARE(run.status, status);
        if (status != 0) {
            QCOMPARE(contents(dataFile()), before);
            return;
        }
        QCOMPARE(run.out, QStringLiteral("1 anniversaire ajouté\n"));
        QVERIFY(contents(dataFile()).contains("03\r\n05\r\n1980\r\nZo\xe9 Martin\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestCommandLineFiles)
#include "tst_clifiles.moc"
