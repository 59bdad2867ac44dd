// SPDX-License-Identifier: GPL-3.0-or-later
// The real sounds: each plays in a sound player of its own, which loads the sound system; a
// sound system that cannot be had leaves Kelbo silent, said once, a sound that cannot play says
// why, a sound server that hangs holds only the player, and the desktop's "event sounds off"
// silences both sounds without a word.

#include "main/alerts.h"
#include "testsupport.h"

#include <cstring>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
bool canberraLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("libcanberra");
}

const QRegularExpression NoSound(QStringLiteral("^Kelbo : pas de son"));
const QRegularExpression BeepFails(QStringLiteral("^Kelbo : le bip ne joue pas \\(.+\\)\\.$"));
const QRegularExpression TuneFails(QStringLiteral("^Kelbo : la mélodie ne joue pas \\(.+\\)\\.$"));
const QRegularExpression TuneHangs(
    QStringLiteral("^Kelbo : la mélodie ne joue pas \\(pas de fin au bout de 2 s : .+\\)\\.$"));
const QRegularExpression BeepHangs(
    QStringLiteral("^Kelbo : le bip ne joue pas \\(pas de fin au bout de 2 s : .+\\)\\.$"));

// GNOME's settings in the file that GLib's keyfile backend reads.
void writeGnomeSettings(const QByteArray &soundGroup)
{
    const QString folder =
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("glib-2.0/settings"));
    QVERIFY(QDir().mkpath(folder));
    writeFile(QDir(folder).filePath(QStringLiteral("keyfile")),
              "[org/gnome/desktop/sound]\n" + soundGroup);
}
} // namespace

class TestAlerts : public QObject
{
    Q_OBJECT

private slots:
    // The same on every machine: no display (nor its settings manager), GNOME's settings from a
    // file in a configuration folder of the test's own, and a sound server that is not there, so
    // that every sound that is tried fails alike.
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        qunsetenv("DISPLAY");
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("CANBERRA_DRIVER", "pulse");
        qputenv("PULSE_SERVER", "unix:/nonexistent/kelbo-test/native");
        writeGnomeSettings({});
    }

    void unusableSoundSystemStaysSilent_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QString>("player");
        const QString player = QStringLiteral(KELBO_SOUND_PLAYER);
        // Kelbo's library folder, from this test's folder, holds none.
        QTest::newRow("no library in the library folder") << QString() << player;
        QTest::newRow("no such library")
            << QStringLiteral("/nonexistent/libkelbo-sound.so") << player;
        QTest::newRow("not a library") << QStringLiteral("text") << player;
        // A library that loads but has no player to give.
        QTest::newRow("another library") << QStringLiteral("libm.so.6") << player;
        QTest::newRow("no player in the library folder")
            << QStringLiteral(KELBO_SOUND_LIBRARY) << QString();
        QTest::newRow("no such player")
            << QStringLiteral(KELBO_SOUND_LIBRARY) << QStringLiteral("/nonexistent/kelbo-play");
    }

    void unusableSoundSystemStaysSilent()
    {
        QFETCH(QString, library);
        QFETCH(QString, player);
        QTemporaryDir dir;
        if (library == QLatin1String("text")) {
            library = dir.filePath(QStringLiteral("libkelbo-sound.so"));
            writeFile(library, "not a library\n");
        }
        SystemAlerts alerts(QStringLiteral(KELBO_TUNE), library, player);
        QTest::ignoreMessage(QtWarningMsg, NoSound);
        alerts.playBirthdaySound();
        QTRY_VERIFY(!alerts.playing());
        // Tried once in a run: the next sounds neither start a player nor say it again.
        QTest::failOnWarning(NoSound);
        alerts.beep();
        alerts.playBirthdaySound();
        QVERIFY(!alerts.playing());
        QVERIFY(!canberraLoaded());
    }

    // The sounds play in a player of their own: this process never loads the sound system. Each
    // sound that cannot play (here: no sound server) says so, every time.
    void soundsPlayInAPlayer()
    {
        QTest::failOnWarning(NoSound);
        SystemAlerts alerts(QStringLiteral(KELBO_TUNE), QStringLiteral(KELBO_SOUND_LIBRARY),
                            QStringLiteral(KELBO_SOUND_PLAYER));
        QTest::ignoreMessage(QtWarningMsg, BeepFails);
        alerts.beep();
        QTRY_VERIFY(!alerts.playing());
        // Without a tune on its way, nothing to wait for.
        bool heard = false;
        alerts.whenTuneHeard([&heard] { heard = true; });
        QVERIFY(heard);
        QTest::ignoreMessage(QtWarningMsg, TuneFails);
        alerts.playBirthdaySound();
        // A tune that cannot be heard ends the wait for it.
        heard = false;
        alerts.whenTuneHeard([&heard] { heard = true; });
        QVERIFY(!heard);
        QTRY_VERIFY(heard);
        QTRY_VERIFY(!alerts.playing());
        QTest::ignoreMessage(QtWarningMsg, BeepFails);
        alerts.beep();
        QTRY_VERIFY(!alerts.playing());
        QVERIFY(!canberraLoaded());
    }

    // A sound server that takes the connection and never answers (as a stopped one does) holds
    // the players, not the caller: each call returns at once while its player waits, the event
    // loop goes on, and a player that has not ended in time is stopped, which is said.
    void hungSoundServer()
    {
        QTemporaryDir dir;
        const QByteArray socketPath = QFile::encodeName(dir.filePath(QStringLiteral("native")));
        const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(server >= 0);
        const auto closeServer = qScopeGuard([server] { ::close(server); });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(socketPath.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
        QCOMPARE(::bind(server, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        QCOMPARE(::listen(server, 8), 0);
        const QByteArray before = qgetenv("PULSE_SERVER");
        qputenv("PULSE_SERVER", "unix:" + socketPath);
        const auto restore = qScopeGuard([before] { qputenv("PULSE_SERVER", before); });

        SystemAlerts alerts(QStringLiteral(KELBO_TUNE), QStringLiteral(KELBO_SOUND_LIBRARY),
                            QStringLiteral(KELBO_SOUND_PLAYER));
        alerts.setLongestSound(2000);
        QTest::ignoreMessage(QtWarningMsg, TuneHangs);
        QTest::ignoreMessage(QtWarningMsg, BeepHangs);
        alerts.playBirthdaySound();
        alerts.beep();
        QVERIFY(alerts.playing());
        bool heard = false;
        alerts.whenTuneHeard([&heard] { heard = true; });
        bool turned = false;
        QTimer::singleShot(100, [&turned] { turned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(turned, 1000);
        QVERIFY2(alerts.playing(), "the players did not wait for the server");
        QVERIFY(!heard);
        QTRY_VERIFY_WITH_TIMEOUT(!alerts.playing(), 10000);
        QVERIFY(heard);
        QVERIFY(!canberraLoaded());
    }

    // The desktop's switch, read at every sound: off, neither sound is tried (nothing to say);
    // on, or not set, both are (and here fail for want of a sound server).
    void desktopEventSoundsSwitch_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("tried");
        QTest::newRow("off") << QByteArray("event-sounds=false\n") << false;
        QTest::newRow("on") << QByteArray("event-sounds=true\n") << true;
        QTest::newRow("not set") << QByteArray() << true;
        QTest::newRow("off, with a theme")
            << QByteArray("event-sounds=false\ntheme-name='oxygen'\n") << false;
    }

    void desktopEventSoundsSwitch()
    {
        QProcess gsettings;
        gsettings.start(QStringLiteral("gsettings"),
                        {QStringLiteral("list-keys"), QStringLiteral("org.gnome.desktop.sound")});
        if (!gsettings.waitForFinished() || gsettings.exitCode() != 0)
            QSKIP("no gsettings tool or no GNOME sound settings schema "
                  "(libglib2.0-bin, gsettings-desktop-schemas)");
        QFETCH(QByteArray, settings);
        QFETCH(bool, tried);
        SystemAlerts alerts(QStringLiteral(KELBO_TUNE), QStringLiteral(KELBO_SOUND_LIBRARY),
                            QStringLiteral(KELBO_SOUND_PLAYER));
        if (!tried) {
            // Turned off while Kelbo runs: a sound tried before, none after.
            writeGnomeSettings("event-sounds=true\n");
            QTest::ignoreMessage(QtWarningMsg, BeepFails);
            alerts.beep();
            QTRY_VERIFY(!alerts.playing());
        }
        writeGnomeSettings(settings);
        if (tried) {
            QTest::ignoreMessage(QtWarningMsg, BeepFails);
            QTest::ignoreMessage(QtWarningMsg, TuneFails);
        } else {
            QTest::failOnWarning(BeepFails);
            QTest::failOnWarning(TuneFails);
        }
        alerts.beep();
        alerts.playBirthdaySound();
        QTRY_VERIFY(!alerts.playing());
    }

    void cleanupTestCase() { writeGnomeSettings({}); }

private:
    QTemporaryDir m_config; // GNOME's settings are read from there
};

QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
