// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/localsocket.h"
#include "app/quitsignals.h"
#include "app/singleinstance.h"
#include "testsupport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

// The test binary doubles as other Kelbo processes, each on a data folder:
//   --hold FOLDER      takes the lock and dies without releasing it, as a crashed Kelbo would;
//   --run FOLDER MS N  starts as Kelbo does: prints "owner" and serves for MS milliseconds, or
//                      until it has been shown N times (0: no limit), or until SIGTERM, SIGHUP
//                      or SIGINT, printing "shown" for each activation; or, when another Kelbo
//                      runs, prints "activated" once it has answered ("no answer" otherwise); or
//                      prints the reason it cannot start.
static int holdAndDie(const QString &folder)
{
    SingleInstance instance(folder);
    if (!instance.claim())
        return 3;
    ::_exit(9);
}

static void say(const char *line)
{
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

static int run(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    SingleInstance instance(QString::fromLocal8Bit(argv[2]));
    if (!instance.claim()) {
        if (!instance.errorString().isEmpty()) {
            say(qPrintable(instance.errorString()));
            return 4;
        }
        const bool answered = instance.activateRunning();
        say(answered ? "activated" : "no answer");
        return answered ? 2 : 3;
    }
    QuitSignals quitSignals;
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &app, &QCoreApplication::quit);
    const int quitAfter = QByteArray(argv[4]).toInt();
    int shown = 0;
    QObject::connect(&instance, &SingleInstance::activationRequested, [&] {
        say("shown");
        if (++shown == quitAfter)
            QCoreApplication::quit();
    });
    QTimer::singleShot(QByteArray(argv[3]).toInt(), &app, &QCoreApplication::quit);
    say("owner");
    return app.exec();
}

namespace
{
const QString Self = QStringLiteral("--run");
// Longer than any request a Kelbo understands, and than the longest it reads.
constexpr int LongLine = 100;

QFileDevice::Permissions privateFile()
{
    return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
           QFileDevice::WriteUser;
}

mode_t modeOf(const QString &path)
{
    struct stat info {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// A Kelbo of the test binary on folder, started but not yet waited for.
struct Started {
    explicit Started(const QString &folder, int serveMs = 4000, int quitAfterShown = 0)
    {
        process.setProgram(QCoreApplication::applicationFilePath());
        process.setArguments(
            {Self, folder, QString::number(serveMs), QString::number(quitAfterShown)});
        process.start();
    }
    ~Started()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    QStringList lines()
    {
        return QString::fromLocal8Bit(process.readAllStandardOutput())
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QProcess process;
};

// A client of a Kelbo's socket that the test drives write by write; it never waits, so that the
// Kelbo of the test's own process can answer from the event loop meanwhile.
struct RawClient {
    explicit RawClient(const QString &path)
        : socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        sockaddr_un address;
        connected =
            socket >= 0 && localSocketAddress(path, &address) &&
            ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(); }
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    bool write(const QByteArray &bytes)
    {
        return ::send(socket, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) ==
               ssize_t(bytes.size());
    }
    // Takes what has come so far; ended is set once the other side has closed the connection.
    void take()
    {
        char buffer[256];
        ssize_t n;
        while ((n = ::recv(socket, buffer, sizeof buffer, 0)) > 0)
            received.append(buffer, n);
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            ended = true;
    }
    void close()
    {
        if (socket >= 0)
            ::close(socket);
        socket = -1;
    }

    int socket;
    bool connected = false;
    QByteArray received;
    bool ended = false;
};

// The lowest file descriptor number not in use: the count of files open when none was closed.
int firstFreeDescriptor()
{
    const int probe = ::dup(0);
    if (probe >= 0)
        ::close(probe);
    return probe;
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_runtime;
    QByteArray m_oldTmp;

private slots:
    // Every test runs with a runtime folder of its own, as a session provides.
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        m_oldTmp = qgetenv("TMPDIR");
    }
    void init()
    {
        QDir(m_runtime.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_runtime.path()));
        QVERIFY(QFile::setPermissions(m_runtime.path(), privateFile() | QFileDevice::ExeOwner |
                                                            QFileDevice::ExeUser));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }
    void cleanup()
    {
        if (m_oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_oldTmp);
    }

    void aSecondStartActivatesTheFirst()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        // A running Kelbo's lock stays valid however old it is.
        QFile lockFile(first.lockFilePath());
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                     QFileDevice::FileModificationTime));
        lockFile.close();

        Started second(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.lines(), QStringList{QStringLiteral("activated")});
        QCOMPARE(second.process.exitCode(), 2);
        QCOMPARE(activated.count(), 1);
    }

    void separateDataFoldersDoNotMeet()
    {
        QTemporaryDir a;
        QTemporaryDir b;
        SingleInstance first(a.path());
        SingleInstance other(b.path());
        QVERIFY(first.claim());
        QVERIFY(other.claim());
        QVERIFY(first.lockFilePath() != other.lockFilePath());
        QVERIFY(first.serverPath() != other.serverPath());
    }

    void oneNamePerDataFolder_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("same");
        QTest::newRow("same path") << "/home/ana/.config/kelbo"
                                   << "/home/ana/.config/kelbo" << true;
        QTest::newRow("written otherwise") << "/home/ana/.config/kelbo"
                                           << "/home/ana/.config//x/../kelbo/" << true;
        QTest::newRow("another user's") << "/home/ana/.config/kelbo"
                                        << "/home/bob/.config/kelbo" << false;
        QTest::newRow("another folder") << "/home/ana/.config/kelbo"
                                        << "/home/ana/kelbo" << false;
    }

    void oneNamePerDataFolder()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, same);
        QCOMPARE(SingleInstance::baseName(a) == SingleInstance::baseName(b), same);
        QVERIFY(SingleInstance::baseName(a).startsWith(QStringLiteral("kelbo-")));
    }

    // The lock and the socket are the user's own, in the session's runtime folder when it has
    // one, else in a private folder named after the user in the temp folder; never in the data
    // folder, which may be read-only or not a folder at all.
    void lockLocation_data()
    {
        QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR, "-" for unset; under the test's
        QTest::addColumn<bool>("usesRuntime");
        QTest::newRow("runtime folder") << "run" << true;
        QTest::newRow("no runtime folder") << "-" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("missing") << "run/missing" << false;
        QTest::newRow("a file") << "run/file" << false;
        QTest::newRow("relative") << "relative" << false;
    }

    void lockLocation()
    {
        QFETCH(QString, runtime);
        QFETCH(bool, usesRuntime);
        QTemporaryDir base;
        const QString run = base.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(run));
        QVERIFY(::chmod(QFile::encodeName(run).constData(), 0700) == 0);
        writeFile(base.filePath(QStringLiteral("run/file")), "x");
        const QString tmp = base.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        if (runtime == u'-')
            qunsetenv("XDG_RUNTIME_DIR");
        else if (runtime == QStringLiteral("relative"))
            qputenv("XDG_RUNTIME_DIR", "run");
        else
            qputenv("XDG_RUNTIME_DIR",
                    runtime.isEmpty() ? QByteArray() : QFile::encodeName(base.filePath(runtime)));

        const QString data = base.filePath(QStringLiteral("config/kelbo"));
        SingleInstance instance(data);
        QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
        const QString folder =
            usesRuntime ? run : tmp + QStringLiteral("/kelbo-%1").arg(::geteuid());
        QCOMPARE(QFileInfo(instance.lockFilePath()).absolutePath(), folder);
        QCOMPARE(QFileInfo(instance.serverPath()).absolutePath(), folder);
        QCOMPARE(QFileInfo(instance.lockFilePath()).fileName(),
                 SingleInstance::baseName(data) + QStringLiteral(".lock"));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(instance.lockFilePath()), mode_t(0600));
        QVERIFY(QFileInfo(instance.serverPath()).exists());
        QVERIFY(!QFileInfo::exists(data));
    }

    // The folder in the shared temp folder may have been made by someone else first.
    void fallbackFolder_data()
    {
        QTest::addColumn<QString>("made");  // how kelbo-<uid> was there before
        QTest::addColumn<QString>("error"); // what claim() says; empty when it goes on
        QTest::newRow("open to all") << "mode 0777"
                                     << "";
        QTest::newRow("a link") << "link"
                                << "n'est pas un dossier";
        QTest::newRow("a file") << "file"
                                << "n'est pas un dossier";
        QTest::newRow("another user's") << "owner 65534"
                                        << "appartient à un autre utilisateur";
    }

    void fallbackFolder()
    {
        QFETCH(QString, made);
        QFETCH(QString, error);
        QTemporaryDir tmp;
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
        qunsetenv("XDG_RUNTIME_DIR");
        const QString folder = tmp.filePath(QStringLiteral("kelbo-%1").arg(::geteuid()));
        const QByteArray name = QFile::encodeName(folder);
        const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        if (made == QStringLiteral("link")) {
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (made == QStringLiteral("file")) {
            writeFile(folder, "x");
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(name.constData(), 0777) == 0);
            if (made == QStringLiteral("owner 65534")) {
                if (::geteuid() != 0)
                    QSKIP("giving a folder to another user needs root");
                QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
            }
        }

        SingleInstance instance(QStringLiteral("/nowhere/kelbo"));
        QCOMPARE(instance.claim(), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(modeOf(folder), mode_t(0700));
            QVERIFY(QFileInfo::exists(instance.lockFilePath()));
        } else {
            QVERIFY2(instance.errorString().contains(error), qPrintable(instance.errorString()));
            QVERIFY(instance.errorString().contains(folder));
            QVERIFY(QDir(elsewhere).isEmpty());
        }
    }

    void aLockLeftByADeadProcessIsTakenOver()
    {
        QTemporaryDir dir;
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold"), dir.path()});
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 9);
        SingleInstance next(dir.path());
        QVERIFY(QFile::exists(next.lockFilePath()));

        QVERIFY(next.claim());
        QSignalSpy activated(&next, &SingleInstance::activationRequested);
        Started later(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
    }

    // A lock nobody answers for never stops Kelbo: whatever its content, the next start takes it
    // over.
    void aLockNobodyAnswersForIsTakenOver_data()
    {
        const QByteArray host = QSysInfo::machineHostName().toUtf8();
        const QByteArray machine = QSysInfo::machineUniqueId();
        const QByteArray me = QByteArray::number(QCoreApplication::applicationPid());
        const QByteArray name =
            QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbled") << QByteArray("\x01\xff garbage\n\n\x7f");
        QTest::newRow("another host") << me + "\nkelbo\nanother-host\n0123456789abcdef\n";
        QTest::newRow("another machine, same host name")
            << me + "\nkelbo\n" + host + "\nnot-" + machine + "\n";
        // A process with the same number and name runs, but it does not listen: a lock of an
        // earlier boot whose number was given to another process.
        QTest::newRow("a live process that does not answer")
            << me + "\n" + name + "\n" + host + "\n" + machine + "\n";
    }

    void aLockNobodyAnswersForIsTakenOver()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        SingleInstance instance(dir.path());
        writeFile(instance.lockFilePath(), content);
        // A socket file without a listener, as a killed Kelbo leaves.
        writeFile(instance.serverPath(), "");
        QSignalSpy activated(&instance, &SingleInstance::activationRequested);

        QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
        QVERIFY(instance.errorString().isEmpty());
        QFile lock(instance.lockFilePath());
        QVERIFY(lock.open(QIODevice::ReadOnly));
        QCOMPARE(lock.readLine().trimmed(), QByteArray::number(QCoreApplication::applicationPid()));
        QCOMPARE(modeOf(instance.lockFilePath()), mode_t(0600));
        // And it answers the next start.
        Started later(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
    }

    // Starts at the same moment give one Kelbo, the others reach it; so they do when all of
    // them find a lock to take over.
    void startsAtOnceGiveOneKelbo_data()
    {
        QTest::addColumn<QByteArray>("lock"); // what the lock file holds before; null: no file
        QTest::newRow("no lock") << QByteArray();
        QTest::newRow("garbled lock") << QByteArray("garbage");
        QTest::newRow("another host's lock") << QByteArray("1\nkelbo\nanother-host\nff\n");
    }

    void startsAtOnceGiveOneKelbo()
    {
        QFETCH(QByteArray, lock);
        QTemporaryDir dir;
        if (!lock.isNull())
            writeFile(SingleInstance(dir.path()).lockFilePath(), lock);

        constexpr int Count = 5;
        std::vector<std::unique_ptr<Started>> starts;
        for (int i = 0; i < Count; ++i)
            starts.push_back(std::make_unique<Started>(dir.path(), 20000, Count - 1));
        QStringList said;
        int shown = 0;
        for (auto &start : starts) {
            QVERIFY(start->process.waitForFinished(30000));
            const QStringList lines = start->lines();
            QVERIFY(!lines.isEmpty());
            said.append(lines.first());
            shown += lines.count(QStringLiteral("shown"));
        }
        QCOMPARE(said.count(QStringLiteral("owner")), 1);
        QCOMPARE(said.count(QStringLiteral("activated")), Count - 1);
        QCOMPARE(shown, Count - 1);
    }

    // A Kelbo that runs keeps its lock: a start beside it neither takes it nor fails.
    void aRunningKelboKeepsItsLock()
    {
        QTemporaryDir dir;
        Started owner(dir.path(), 8000);
        QVERIFY(owner.process.waitForReadyRead(10000));
        QCOMPARE(owner.lines(), QStringList{QStringLiteral("owner")});
        SingleInstance beside(dir.path());
        QVERIFY(!beside.claim());
        QVERIFY(beside.errorString().isEmpty());
        qint64 pid = 0;
        QString host, app;
        QLockFile lock(beside.lockFilePath());
        QVERIFY(lock.getLockInfo(&pid, &host, &app));
        QCOMPARE(pid, owner.process.processId());
    }

    // Other local processes may connect and say nothing, say it in pieces or say too much: each
    // gets the answers to its whole lines, and a second start is still answered meanwhile.
    void clientsAreReadLineByLine_data()
    {
        QTest::addColumn<QList<QByteArray>>("writes"); // each reaches the Kelbo on its own
        QTest::addColumn<QByteArray>("answers");       // what the client receives
        QTest::addColumn<bool>("dropped");             // the Kelbo closes the connection
        QTest::addColumn<int>("shows");                // activations asked by this client
        QTest::addColumn<int>("reloads");              // reloads once the client has closed
        const QByteArray tooLong(LongLine, 'x');
        QTest::newRow("silent") << QList<QByteArray>{} << QByteArray() << false << 0 << 0;
        QTest::newRow("no line end")
            << QList<QByteArray>{"\x01\xff junk"} << QByteArray() << false << 0 << 0;
        QTest::newRow("unknown line")
            << QList<QByteArray>{"hello\n", "show"} << QByteArray() << false << 0 << 0;
        QTest::newRow("show in two writes")
            << QList<QByteArray>{"sh", "ow\n"} << QByteArray("ok\n") << false << 1 << 0;
        QTest::newRow("reload in three writes")
            << QList<QByteArray>{"re", "lo", "ad\n"} << QByteArray("ok\n") << false << 0 << 1;
        QTest::newRow("two requests in one write")
            << QList<QByteArray>{"show\nreload\n"} << QByteArray("ok\nok\n") << false << 1 << 1;
        QTest::newRow("too long a line")
            << QList<QByteArray>{tooLong + "\n"} << QByteArray() << true << 0 << 0;
        QTest::newRow("too long a line in pieces")
            << QList<QByteArray>{tooLong.left(40), tooLong.mid(40)} << QByteArray() << true << 0
            << 0;
        QTest::newRow("show, then too long a line")
            << QList<QByteArray>{"show\n", tooLong} << QByteArray("ok\n") << true << 1 << 0;
    }

    void clientsAreReadLineByLine()
    {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(QByteArray, answers);
        QFETCH(bool, dropped);
        QFETCH(int, shows);
        QFETCH(int, reloads);
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QVERIFY(running.claim());
        QSignalSpy activated(&running, &SingleInstance::activationRequested);
        QSignalSpy reloaded(&running, &SingleInstance::reloadRequested);

        RawClient client(running.serverPath());
        QVERIFY(client.connected);
        for (const QByteArray &bytes : writes) {
            QVERIFY(client.write(bytes));
            QTest::qWait(50);
        }
        Started second(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.lines(), QStringList{QStringLiteral("activated")});
        QCOMPARE(activated.count(), shows + 1);

        client.take();
        QCOMPARE(client.received, answers);
        QCOMPARE(client.ended, dropped);
        client.close();
        QTest::qWait(100);
        QCOMPARE(reloaded.count(), reloads);
    }

    // Clients that connect and never speak cannot use up the Kelbo's files: beyond a few, the
    // oldest is let go, and a second start is answered even under a low limit of open files.
    void silentClientsCannotUseUpFiles()
    {
        QTemporaryDir dir;
        SingleInstance running(dir.path());
        QVERIFY(running.claim());
        QSignalSpy activated(&running, &SingleInstance::activationRequested);
        constexpr int Silent = 60;
        // Room for the test's own ends of the silent clients, the Kelbo's ends of a few and the
        // second start's pipes, not for the Kelbo's ends of all of them.
        const ResourceLimit limit(RLIMIT_NOFILE, rlim_t(firstFreeDescriptor() + Silent + 40));
        QVERIFY(limit.ok());
        std::vector<std::unique_ptr<RawClient>> silent;
        for (int i = 0; i < Silent; ++i) {
            silent.push_back(std::make_unique<RawClient>(running.serverPath()));
            QVERIFY(silent.back()->connected);
            QCoreApplication::processEvents();
        }
        QTest::qWait(50);
        Started second(dir.path());
        QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 15000);
        QCOMPARE(second.lines(), QStringList{QStringLiteral("activated")});
        QCOMPARE(activated.count(), 1);
        silent.front()->take();
        QVERIFY(silent.front()->ended);
        silent.back()->take();
        QVERIFY(!silent.back()->ended);
    }

    // The socket is this user's only, whatever the umask, and nothing else is left beside it.
    void theSocketFileIsPrivate_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("022") << 022;
        QTest::newRow("000") << 0;
        QTest::newRow("077") << 077;
        QTest::newRow("277, which takes the owner's write right") << 0277;
    }

    void theSocketFileIsPrivate()
    {
        QFETCH(int, umask);
        QTemporaryDir dir;
        const Umask mask{mode_t(umask)};
        SingleInstance instance(dir.path());
        QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
        struct stat info {
        };
        QVERIFY(::lstat(QFile::encodeName(instance.serverPath()).constData(), &info) == 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(
            QDir(m_runtime.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::Name),
            QStringList({QFileInfo(instance.lockFilePath()).fileName(),
                         QFileInfo(instance.serverPath()).fileName()}));
    }

    // A socket's path must fit in the system's address of a local socket: one that fits to the
    // byte works, one byte more is refused in words, and the lock is let go.
    void theSocketPathMustFit_data()
    {
        QTest::addColumn<int>("beyond"); // bytes past the longest path that fits
        QTest::newRow("fits to the byte") << 0;
        QTest::newRow("one byte too long") << 1;
        QTest::newRow("far too long") << 200;
    }

    void theSocketPathMustFit()
    {
        QFETCH(int, beyond);
        // The socket's name in its folder, and the slash before it.
        const qsizetype name =
            SingleInstance::baseName(QStringLiteral("/x")).size() + qsizetype(sizeof ".socket");
        const QString base = m_runtime.path() + QStringLiteral("/run");
        const qsizetype padding = longestLocalSocketPath() + beyond - name - base.size();
        if (padding < 1)
            QSKIP("the temporary folder's path is too long for this test");
        QString folder = base + QString(padding, u'p');
        for (qsizetype at = base.size() + 200; at < folder.size(); at += 200)
            folder[at] = u'/';
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));

        QTemporaryDir dir;
        SingleInstance instance(dir.path());
        QCOMPARE(QFile::encodeName(instance.serverPath()).size(),
                 longestLocalSocketPath() + beyond);
        if (beyond == 0) {
            QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
            Started second(dir.path());
            QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 10000);
            QCOMPARE(second.lines(), QStringList{QStringLiteral("activated")});
            return;
        }
        QVERIFY(!instance.claim());
        QCOMPARE(instance.errorString(),
                 QStringLiteral("impossible d'ouvrir %1 : chemin trop long pour un socket local "
                                "(%2 octets, %3 au plus)")
                     .arg(instance.serverPath())
                     .arg(longestLocalSocketPath() + beyond)
                     .arg(longestLocalSocketPath()));
        QVERIFY(!QFileInfo::exists(instance.lockFilePath()));
        QVERIFY(!QFileInfo::exists(instance.serverPath()));
    }

    // The socket file goes with the Kelbo that made it, but never takes with it a file that
    // another process has put in its place.
    void theSocketFileGoesWithItsOwnerOnly_data()
    {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("its own") << false;
        QTest::newRow("replaced by another") << true;
    }

    void theSocketFileGoesWithItsOwnerOnly()
    {
        QFETCH(bool, replaced);
        QTemporaryDir dir;
        QString path;
        {
            SingleInstance instance(dir.path());
            QVERIFY(instance.claim());
            path = instance.serverPath();
            QVERIFY(QFileInfo::exists(path));
            if (replaced) {
                QVERIFY(QFile::remove(path));
                writeFile(path, "another's");
            }
        }
        QCOMPARE(QFileInfo::exists(path), replaced);
        if (replaced)
            QCOMPARE(readAll(path), QByteArray("another's"));
    }

    void nobodyToActivate()
    {
        QTemporaryDir dir;
        SingleInstance lone(dir.path());
        QVERIFY(!lone.activateRunning());
    }

    // A Kelbo ended by the session (SIGTERM, SIGHUP) or by Ctrl+C removes its lock and socket.
    void signalsEndItCleanly_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGINT") << int(SIGINT);
    }

    void signalsEndItCleanly()
    {
        QFETCH(int, signal);
        QTemporaryDir dir;
        const SingleInstance names(dir.path());
        Started owner(dir.path(), 60000);
        QVERIFY(owner.process.waitForReadyRead(10000));
        QCOMPARE(owner.lines(), QStringList{QStringLiteral("owner")});
        QVERIFY(QFileInfo::exists(names.lockFilePath()));
        QVERIFY(QFileInfo::exists(names.serverPath()));

        QVERIFY(::kill(pid_t(owner.process.processId()), signal) == 0);
        QVERIFY(owner.process.waitForFinished(10000));
        QCOMPARE(owner.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(owner.process.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(names.lockFilePath()));
        QVERIFY(!QFileInfo::exists(names.serverPath()));
    }

    void quitSignalsReachTheEventLoop()
    {
        QuitSignals quitSignals;
        QSignalSpy quit(&quitSignals, &QuitSignals::quitRequested);
        QVERIFY(::raise(SIGHUP) == 0);
        QVERIFY(::raise(SIGTERM) == 0);
        QTRY_COMPARE(quit.count(), 2);
        QCOMPARE(quit.at(0).at(0).toInt(), int(SIGHUP));
        QCOMPARE(quit.at(1).at(0).toInt(), int(SIGTERM));
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdAndDie(QString::fromLocal8Bit(argv[2]));
    if (argc == 5 && qstrcmp(argv[1], "--run") == 0)
        return run(argc, argv);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
