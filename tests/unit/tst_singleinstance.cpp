// SPDX-License-Identifier: GPL-3.0-or-later
#include "instance/instancepaths.h"
#include "instance/localsocket.h"
#include "instance/protocol.h"
#include "instance/quitsignals.h"
#include "instance/singleinstance.h"
#include "testsupport.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <grp.h>
#include <memory>
#include <QCoreApplication>
#include <QDeadlineTimer>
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
//                      prints the reason it cannot start;
//   --answer-as-nobody PATH  listens at PATH as another user, answering "ok" to any request.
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

// As the user nobody, listens at path and answers "ok" to every request, as a socket planted by
// another user would.
static int answerAsNobody(const char *path)
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        return 5;
    sockaddr_un address;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0 || !localSocketAddress(QFile::decodeName(path), &address) ||
        ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(socket, 8) != 0)
        return 6;
    say("listening");
    for (;;) {
        const int client = ::accept(socket, nullptr, nullptr);
        if (client < 0)
            continue;
        char request[64];
        if (::recv(client, request, sizeof request, 0) > 0)
            (void)::send(client, "ok\n", 3, MSG_NOSIGNAL);
        ::close(client);
    }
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

// Sets the variable name to value, or unsets it when value is null.
void restore(const char *name, const QByteArray &value)
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

// Sets the variable name from a test's row: "-" unsets it, "relative" gives a relative path, ""
// the empty value, anything else a path under base.
void setEnvironment(const char *name, const QTemporaryDir &base, const QString &value)
{
    if (value == u'-')
        qunsetenv(name);
    else if (value == QStringLiteral("relative"))
        qputenv(name, "relative");
    else
        qputenv(name, value.isEmpty() ? QByteArray() : QFile::encodeName(base.filePath(value)));
}

// A path of length bytes that starts with start, cut into folders short enough for a file name;
// empty when start is longer already.
QString pathOfLength(const QString &start, qsizetype length)
{
    if (length <= start.size())
        return {};
    QString path = start + QString(length - start.size(), u'p');
    for (qsizetype at = start.size() + 200; at < path.size() - 1; at += 200)
        path[at] = u'/';
    return path;
}

// The folder of an instance's lock.
QString folderOf(const SingleInstance &instance)
{
    return QFileInfo(instance.lockFilePath()).absolutePath();
}

// What a lock of a Kelbo that runs holds: this very process, on this machine.
QByteArray liveLock()
{
    return QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
           QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8() + '\n' +
           QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n';
}

// What a second start on folder says, the Kelbo of this process answering meanwhile.
QStringList secondStart(const QString &folder)
{
    Started second(folder);
    const QDeadlineTimer deadline(10000);
    while (second.process.state() != QProcess::NotRunning && !deadline.hasExpired())
        QTest::qWait(20);
    return second.lines();
}

// A socket that listens at path and never accepts, as another user could leave one: whoever
// connects stays in its queue, where the test finds it.
struct Listener {
    explicit Listener(const QString &path)
        : socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        sockaddr_un address;
        listening =
            socket >= 0 && localSocketAddress(path, &address) &&
            ::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
            ::listen(socket, 8) == 0;
    }
    ~Listener() { ::close(socket); }
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    bool wasCalled() const
    {
        const int client = ::accept4(socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            return false;
        ::close(client);
        return true;
    }

    int socket;
    bool listening = false;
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
    QTemporaryDir m_cache;
    QByteArray m_oldTmp;
    QByteArray m_oldHome;

    // Kelbo's folder in the test's cache folder.
    QString cacheFolder() const { return m_cache.path() + QStringLiteral("/kelbo"); }

private slots:
    // Every test runs with a runtime folder of its own, as a session provides, and a cache
    // folder of its own, with nothing in it yet.
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        QVERIFY(m_cache.isValid());
        m_oldTmp = qgetenv("TMPDIR");
        m_oldHome = qgetenv("HOME");
    }
    void init()
    {
        QDir(m_runtime.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_runtime.path()));
        QVERIFY(QFile::setPermissions(m_runtime.path(), privateFile() | QFileDevice::ExeOwner |
                                                            QFileDevice::ExeUser));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        QDir(m_cache.path()).removeRecursively();
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
    }
    void cleanup()
    {
        restore("TMPDIR", m_oldTmp);
        restore("HOME", m_oldHome);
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

    // One Kelbo per user and data folder whatever the environment: a start without the
    // session's runtime folder (cron, ssh, a desktop that does not set it) finds the one started
    // with it, and the other way round, though their locks and sockets lie in different folders.
    void startsFromDifferentEnvironmentsMeet_data()
    {
        QTest::addColumn<bool>("firstHasRuntime");
        QTest::newRow("the first with XDG_RUNTIME_DIR, the second without") << true;
        QTest::newRow("the first without XDG_RUNTIME_DIR, the second with") << false;
    }

    void startsFromDifferentEnvironmentsMeet()
    {
        QFETCH(bool, firstHasRuntime);
        QTemporaryDir dir;
        const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
        const auto setRuntime = [&runtime](bool set) {
            if (set)
                qputenv("XDG_RUNTIME_DIR", runtime);
            else
                qunsetenv("XDG_RUNTIME_DIR");
        };
        setRuntime(firstHasRuntime);
        SingleInstance first(dir.path());
        QVERIFY(first.claim());
        QCOMPARE(folderOf(first), firstHasRuntime ? m_runtime.path() : cacheFolder());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        setRuntime(!firstHasRuntime);
        Started second(dir.path());
        setRuntime(true);
        QTRY_COMPARE_WITH_TIMEOUT(activated.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(second.process.state(), QProcess::NotRunning, 10000);
        QCOMPARE(second.lines(), QStringList{QStringLiteral("activated")});
        QCOMPARE(second.process.exitCode(), 2);

        // In this process too: a second instance finds the first and does not claim.
        setRuntime(!firstHasRuntime);
        SingleInstance again(dir.path());
        setRuntime(true);
        QVERIFY(!again.claim());
        QCOMPARE(again.errorString(), QString());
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
        QCOMPARE(instanceBaseName(a) == instanceBaseName(b), same);
        QVERIFY(instanceBaseName(a).startsWith(QStringLiteral("kelbo-")));
    }

    // The lock and the socket are the user's own: in the session's runtime folder when it has
    // one, else in Kelbo's folder in the user's cache folder, made private with any folder
    // missing above it; never in the data folder, which may be read-only or not a folder at all,
    // nor in the temp folder that all users share.
    void lockLocation_data()
    {
        QTest::addColumn<QString>("runtime");   // XDG_RUNTIME_DIR, "-" for unset; under the test's
        QTest::addColumn<QString>("cacheHome"); // XDG_CACHE_HOME, "-" for unset; under the test's
        QTest::addColumn<QString>("folder");    // where they go, under the test's folder
        QTest::newRow("runtime folder") << "run"
                                        << "cache"
                                        << "run";
        QTest::newRow("no runtime folder") << "-"
                                           << "cache"
                                           << "cache/kelbo";
        QTest::newRow("empty") << ""
                               << "cache"
                               << "cache/kelbo";
        QTest::newRow("missing") << "run/missing"
                                 << "cache"
                                 << "cache/kelbo";
        QTest::newRow("a file") << "run/file"
                                << "cache"
                                << "cache/kelbo";
        QTest::newRow("relative") << "relative"
                                  << "cache"
                                  << "cache/kelbo";
        QTest::newRow("cache folder two levels down") << "-"
                                                      << "deep/cache"
                                                      << "deep/cache/kelbo";
        QTest::newRow("no cache home: in the home folder") << "-"
                                                           << "-"
                                                           << "home/.cache/kelbo";
        QTest::newRow("relative cache home: in the home folder") << "-"
                                                                 << "relative"
                                                                 << "home/.cache/kelbo";
    }

    void lockLocation()
    {
        QFETCH(QString, runtime);
        QFETCH(QString, cacheHome);
        QFETCH(QString, folder);
        QTemporaryDir base;
        const QString run = base.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(run));
        QVERIFY(::chmod(QFile::encodeName(run).constData(), 0700) == 0);
        writeFile(base.filePath(QStringLiteral("run/file")), "x");
        const QString home = base.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0700) == 0);
        qputenv("HOME", QFile::encodeName(home));
        const QString tmp = base.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(tmp));
        qputenv("TMPDIR", QFile::encodeName(tmp));
        setEnvironment("XDG_RUNTIME_DIR", base, runtime);
        setEnvironment("XDG_CACHE_HOME", base, cacheHome);

        const QString data = base.filePath(QStringLiteral("config/kelbo"));
        SingleInstance instance(data);
        QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
        QCOMPARE(folderOf(instance), base.filePath(folder));
        QCOMPARE(QFileInfo(instance.serverPath()).absolutePath(), base.filePath(folder));
        QCOMPARE(QFileInfo(instance.lockFilePath()).fileName(),
                 instanceBaseName(data) + QStringLiteral(".lock"));
        // Every folder on the way, made by Kelbo or by the test, is private.
        for (QString at = base.filePath(folder); at != base.path(); at = QFileInfo(at).path())
            QVERIFY2(modeOf(at) == 0700, qPrintable(at));
        QCOMPARE(modeOf(instance.lockFilePath()), mode_t(0600));
        QVERIFY(QFileInfo(instance.serverPath()).exists());
        QVERIFY(!QFileInfo::exists(data));
        QVERIFY(QDir(tmp).isEmpty());
        QCOMPARE(secondStart(data), QStringList{QStringLiteral("activated")});
    }

    // The session's runtime folder serves only when it is this user's own private folder. One
    // that another user owns, may enter or may write in (who could have left a lock and a socket
    // that answer in Kelbo's place), or a link, is passed over for Kelbo's cache folder, and
    // what was left there is neither asked nor touched.
    void runtimeFolderMustBePrivate_data()
    {
        QTest::addColumn<QString>("made"); // how the runtime folder is
        QTest::newRow("open to all") << "mode 0777";
        QTest::newRow("writable by the group") << "mode 0770";
        QTest::newRow("others may enter") << "mode 0701";
        QTest::newRow("without the owner's write right") << "mode 0500";
        QTest::newRow("a link to a private folder") << "link";
        QTest::newRow("a link that leads nowhere") << "dangling link";
        QTest::newRow("another user's") << "owner 65534";
    }

    void runtimeFolderMustBePrivate()
    {
        QFETCH(QString, made);
        QTemporaryDir base;
        const QString data = base.filePath(QStringLiteral("config/kelbo"));
        const QString run = base.filePath(QStringLiteral("run"));
        const QString target = base.filePath(QStringLiteral("target"));
        const bool link = made.endsWith(QStringLiteral("link"));
        const QString real = link ? target : run;
        if (made != QStringLiteral("dangling link")) {
            QVERIFY(QDir().mkpath(real));
            QVERIFY(::chmod(QFile::encodeName(real).constData(), 0700) == 0);
        }
        if (link)
            QVERIFY(QFile::link(target, run));

        // What another user would leave there: a lock that looks alive and a socket that listens.
        const QString lock = real + u'/' + instanceBaseName(data) + QStringLiteral(".lock");
        const QByteArray planted = liveLock();
        std::unique_ptr<Listener> plant;
        if (QFileInfo::exists(real)) {
            writeFile(lock, planted);
            plant = std::make_unique<Listener>(real + u'/' + instanceBaseName(data) +
                                               QStringLiteral(".socket"));
            QVERIFY(plant->listening);
        }
        if (made.startsWith(QStringLiteral("mode "))) {
            const mode_t mode = made.mid(5).toUInt(nullptr, 8);
            QVERIFY(::chmod(QFile::encodeName(run).constData(), mode) == 0);
        }
        if (made == QStringLiteral("owner 65534")) {
            if (::geteuid() != 0)
                QSKIP("giving a folder to another user needs root");
            QVERIFY(::chown(QFile::encodeName(run).constData(), 65534, 65534) == 0);
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));

        SingleInstance instance(data);
        QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
        QCOMPARE(folderOf(instance), cacheFolder());
        QCOMPARE(modeOf(cacheFolder()), mode_t(0700));
        QCOMPARE(secondStart(data), QStringList{QStringLiteral("activated")});
        if (plant) {
            QVERIFY(!plant->wasCalled());
            QCOMPARE(readAll(lock), planted);
        }
        if (made == QStringLiteral("dangling link"))
            QVERIFY(!QFileInfo::exists(target));
    }

    // Anything but Kelbo's own files at the name of the lock, of the claim or of the socket in
    // the runtime folder (a link, even one that leads nowhere, a folder, a pipe) is left alone,
    // and Kelbo goes to its cache folder. When the same is in the way there too, it says so.
    void aNameInTheWaySendsKelboElsewhere_data()
    {
        QTest::addColumn<QString>("name");    // after the base name
        QTest::addColumn<QString>("what");    // what is at that name
        QTest::addColumn<bool>("inCacheToo"); // the same in Kelbo's cache folder
        QTest::addColumn<QString>("error");   // what claim() says; empty when it goes on
        const QString lock = QStringLiteral(".lock");
        const QString claim = QStringLiteral(".lock.claim");
        const QString socket = QStringLiteral(".socket");
        const QString dangling = QStringLiteral("dangling link");
        const QString folder = QStringLiteral("folder");
        QTest::newRow("link to nowhere at the lock") << lock << dangling << false << "";
        QTest::newRow("link to a file at the lock") << lock << "link to a file" << false << "";
        QTest::newRow("folder at the lock") << lock << folder << false << "";
        QTest::newRow("link to nowhere at the claim") << claim << dangling << false << "";
        QTest::newRow("folder at the claim") << claim << folder << false << "";
        QTest::newRow("link to nowhere at the socket") << socket << dangling << false << "";
        QTest::newRow("folder at the socket") << socket << folder << false << "";
        QTest::newRow("pipe at the socket") << socket << "pipe" << false << "";
        QTest::newRow("folder at the lock, in both folders")
            << lock << folder << true << "est un dossier";
        QTest::newRow("link to nowhere at the socket, in both folders")
            << socket << dangling << true << "est un lien symbolique";
        QTest::newRow("pipe at the claim, in both folders")
            << claim << "pipe" << true << "n'est pas un fichier ordinaire";
    }

    void aNameInTheWaySendsKelboElsewhere()
    {
        QFETCH(QString, name);
        QFETCH(QString, what);
        QFETCH(bool, inCacheToo);
        QFETCH(QString, error);
        QTemporaryDir dir;
        const QString nowhere = dir.filePath(QStringLiteral("nowhere"));
        const QString file = dir.filePath(QStringLiteral("file"));
        writeFile(file, "another's");
        const QString base = instanceBaseName(dir.path());
        QStringList inTheWay{m_runtime.path() + u'/' + base + name};
        if (inCacheToo) {
            QVERIFY(QDir().mkpath(cacheFolder()));
            QVERIFY(::chmod(QFile::encodeName(cacheFolder()).constData(), 0700) == 0);
            inTheWay.append(cacheFolder() + u'/' + base + name);
        }
        for (const QString &path : inTheWay) {
            const QByteArray at = QFile::encodeName(path);
            if (what == QStringLiteral("dangling link"))
                QVERIFY(QFile::link(nowhere, path));
            else if (what == QStringLiteral("link to a file"))
                QVERIFY(QFile::link(file, path));
            else if (what == QStringLiteral("folder"))
                QVERIFY(QDir().mkpath(path));
            else
                QVERIFY(::mkfifo(at.constData(), 0600) == 0);
        }

        SingleInstance instance(dir.path());
        QCOMPARE(instance.claim(), error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(folderOf(instance), cacheFolder());
            QCOMPARE(secondStart(dir.path()), QStringList{QStringLiteral("activated")});
        } else {
            QCOMPARE(instance.errorString(), QStringLiteral("%1 %2").arg(inTheWay.last(), error));
            QVERIFY(!instance.activateRunning());
        }
        // What was in the way is still there, as it was, and nothing was made through a link.
        for (const QString &path : inTheWay) {
            const QFileInfo info(path);
            QCOMPARE(info.isSymLink(), what.contains(QStringLiteral("link")));
            QCOMPARE(info.isDir(), what == QStringLiteral("folder"));
        }
        QVERIFY(!QFileInfo::exists(nowhere));
        QCOMPARE(readAll(file), QByteArray("another's"));
        const QString runtimeLock = m_runtime.path() + u'/' + base + QStringLiteral(".lock");
        if (name != QStringLiteral(".lock"))
            QVERIFY(!QFileInfo::exists(runtimeLock));
    }

    // Kelbo's folder in the cache folder is made private whatever the umask, with any folder
    // missing above it. One that is there already serves only when it is this user's own private
    // folder: otherwise Kelbo says why and does not start, and nothing is written through a link.
    void cacheFolderMustBePrivate_data()
    {
        QTest::addColumn<QString>("made"); // how cache/kelbo is there before
        QTest::addColumn<int>("umask");
        QTest::addColumn<QString>("error"); // what claim() says, %1 for the folder
        QTest::newRow("missing") << "missing" << 022 << "";
        QTest::newRow("missing, umask 277, which takes the owner's write right")
            << "missing" << 0277 << "";
        QTest::newRow("missing, umask 777") << "missing" << 0777 << "";
        QTest::newRow("private") << "mode 0700" << 022 << "";
        QTest::newRow("open to all")
            << "mode 0777" << 022
            << "le dossier %1 n'est pas réservé à son propriétaire (droits 777 au lieu de 700)";
        QTest::newRow("readable by the group")
            << "mode 0750" << 022
            << "le dossier %1 n'est pas réservé à son propriétaire (droits 750 au lieu de 700)";
        QTest::newRow("without the owner's write right")
            << "mode 0500" << 022
            << "le dossier %1 n'est pas réservé à son propriétaire (droits 500 au lieu de 700)";
        QTest::newRow("a link to a private folder")
            << "link" << 022 << "%1 est un lien symbolique, pas un dossier";
        QTest::newRow("a file") << "file" << 022 << "%1 n'est pas un dossier";
        QTest::newRow("another user's")
            << "owner 65534" << 022 << "le dossier %1 appartient à un autre utilisateur";
    }

    void cacheFolderMustBePrivate()
    {
        QFETCH(QString, made);
        QFETCH(int, umask);
        QFETCH(QString, error);
        qunsetenv("XDG_RUNTIME_DIR");
        QTemporaryDir dir;
        const QString folder = cacheFolder();
        const QByteArray name = QFile::encodeName(folder);
        const QString elsewhere = dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(::chmod(QFile::encodeName(elsewhere).constData(), 0700) == 0);
        if (made == QStringLiteral("missing")) {
            QVERIFY(QDir(m_cache.path()).removeRecursively());
        } else if (made == QStringLiteral("link")) {
            QVERIFY(QDir().mkpath(m_cache.path()));
            QVERIFY(QFile::link(elsewhere, folder));
        } else if (made == QStringLiteral("file")) {
            writeFile(folder, "x");
        } else {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(name.constData(), made.startsWith(QStringLiteral("mode "))
                                                  ? made.mid(5).toUInt(nullptr, 8)
                                                  : 0700) == 0);
            if (made == QStringLiteral("owner 65534")) {
                if (::geteuid() != 0)
                    QSKIP("giving a folder to another user needs root");
                QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
            }
        }

        bool claimed = false;
        std::unique_ptr<SingleInstance> instance;
        {
            const Umask mask{mode_t(umask)};
            instance = std::make_unique<SingleInstance>(dir.path());
            claimed = instance->claim();
        }
        QCOMPARE(claimed, error.isEmpty());
        if (error.isEmpty()) {
            QCOMPARE(folderOf(*instance), folder);
            QCOMPARE(modeOf(folder), mode_t(0700));
            if (made == QStringLiteral("missing"))
                QCOMPARE(modeOf(m_cache.path()), mode_t(0700));
            QCOMPARE(modeOf(instance->lockFilePath()), mode_t(0600));
            QCOMPARE(secondStart(dir.path()), QStringList{QStringLiteral("activated")});
        } else {
            QCOMPARE(instance->errorString(), error.arg(folder));
            QVERIFY(instance->lockFilePath().isEmpty());
            QVERIFY(QDir(elsewhere).isEmpty());
            if (made.startsWith(QStringLiteral("mode ")))
                QVERIFY(QDir(folder).isEmpty());
        }
    }

    // Whatever file sits at the socket's path, only this user's own Kelbo answers for it: a
    // socket of another user, behind a lock that looks alive, is not taken for a running Kelbo,
    // and this start takes the lock over.
    void anotherUsersSocketIsNotAKelbo()
    {
        if (::geteuid() != 0)
            QSKIP("running a process as another user needs root");
        QTemporaryDir dir;
        QTemporaryDir open;
        QVERIFY(::chmod(QFile::encodeName(open.path()).constData(), 0777) == 0);
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--answer-as-nobody"), open.filePath(QStringLiteral("s"))});
        QVERIFY(other.waitForReadyRead(10000));
        QCOMPARE(other.readAllStandardOutput(), QByteArray("listening\n"));

        SingleInstance instance(dir.path());
        writeFile(instance.lockFilePath(), liveLock());
        QVERIFY(::rename(QFile::encodeName(open.filePath(QStringLiteral("s"))).constData(),
                         QFile::encodeName(instance.serverPath()).constData()) == 0);
        LocalClient client;
        QVERIFY(!client.connectTo(instance.serverPath(), 1000));
        QVERIFY(!instance.activateRunning());

        QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
        QCOMPARE(secondStart(dir.path()), QStringList{QStringLiteral("activated")});
        other.kill();
        QVERIFY(other.waitForFinished(5000));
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

    // A socket's path must fit in the system's address of a local socket: a runtime folder where
    // it fits to the byte serves, one where it is a byte too long sends Kelbo to its cache
    // folder; when it is too long there as well, Kelbo says so and takes no lock.
    void theSocketPathMustFit_data()
    {
        QTest::addColumn<int>("beyond"); // bytes past the longest path, in the runtime folder
        QTest::addColumn<bool>("cacheTooLong"); // a byte too long in the cache folder as well
        QTest::newRow("fits to the byte") << 0 << false;
        QTest::newRow("one byte too long") << 1 << false;
        QTest::newRow("far too long") << 200 << false;
        QTest::newRow("too long in the cache folder too") << 1 << true;
    }

    void theSocketPathMustFit()
    {
        QFETCH(int, beyond);
        QFETCH(bool, cacheTooLong);
        QTemporaryDir dir;
        const QString base = instanceBaseName(dir.path());
        // The socket's name in its folder, and the slash before it.
        const qsizetype name = base.size() + qsizetype(sizeof ".socket");
        const QString run = pathOfLength(m_runtime.path() + QStringLiteral("/run"),
                                         longestLocalSocketPath() + beyond - name);
        if (run.isEmpty())
            QSKIP("the temporary folder's path is too long for this test");
        QVERIFY(QDir().mkpath(run));
        QVERIFY(::chmod(QFile::encodeName(run).constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
        QString cache = cacheFolder();
        if (cacheTooLong) {
            const QString home =
                pathOfLength(m_cache.path() + QStringLiteral("/c"),
                             longestLocalSocketPath() + 1 - name - qsizetype(sizeof "/kelbo" - 1));
            QVERIFY(!home.isEmpty());
            qputenv("XDG_CACHE_HOME", QFile::encodeName(home));
            cache = home + QStringLiteral("/kelbo");
        }

        SingleInstance instance(dir.path());
        if (!cacheTooLong) {
            QVERIFY2(instance.claim(), qPrintable(instance.errorString()));
            QCOMPARE(folderOf(instance), beyond == 0 ? run : cache);
            QVERIFY(QFile::encodeName(instance.serverPath()).size() <= longestLocalSocketPath());
            QCOMPARE(secondStart(dir.path()), QStringList{QStringLiteral("activated")});
            return;
        }
        QVERIFY(!instance.claim());
        QCOMPARE(instance.errorString(),
                 QStringLiteral("impossible d'ouvrir %1 : chemin trop long pour un socket local "
                                "(%2 octets, %3 au plus)")
                     .arg(cache + u'/' + base + QStringLiteral(".socket"))
                     .arg(longestLocalSocketPath() + 1)
                     .arg(longestLocalSocketPath()));
        QVERIFY(!QFileInfo::exists(run + u'/' + base + QStringLiteral(".lock")));
        QVERIFY(!QFileInfo::exists(cache + u'/' + base + QStringLiteral(".lock")));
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
    if (argc == 3 && qstrcmp(argv[1], "--answer-as-nobody") == 0)
        return answerAsNobody(argv[2]);
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
