// SPDX-License-Identifier: GPL-3.0-or-later
// The real sounds: the sound system is loaded when the first sound is about to play, a sound
// library that cannot be loaded leaves Kelbo silent, said once, a sound that cannot play says
// why, and the desktop's "event sounds off" silences both sounds without a word.

#include "main/alerts.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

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
    // The same on every machine: no display (nor its settings manager), GNOME's settings from
    // a file of the test's own, and a sound server that is not there, so that every sound that
    // is tried fails alike.
    void initTestCase()
    {
        qunsetenv("DISPLAY");
        qputenv("GSETTINGS_BACKEND", "keyfile");
        qputenv("CANBERRA_DRIVER", "pulse");
        qputenv("PULSE_SERVER", "unix:/nonexistent/kelbo-test/native");
        writeGnomeSettings({});
    }

    void unusableLibraryStaysSilent_data()
    {
        QTest::addColumn<QString>("library");
        // Kelbo's library folder, from this test's folder, holds none.
        QTest::newRow("none in the library folder") << QString();
        QTest::newRow("no such file") << QStringLiteral("/nonexistent/libkelbo-sound.so");
        QTest::newRow("not a library") << QStringLiteral("text");
        // A library that loads but has no player to give.
        QTest::newRow("another library") << QStringLiteral("libm.so.6");
    }

    void unusableLibraryStaysSilent()
    {
        QFETCH(QString, library);
        QTemporaryDir dir;
        if (library == QLatin1String("text")) {
            library = dir.filePath(QStringLiteral("libkelbo-sound.so"));
            writeFile(library, "not a library\n");
        }
        SystemAlerts alerts(QStringLiteral(KELBO_TUNE), library);
        QTest::ignoreMessage(QtWarningMsg, NoSound);
        alerts.playBirthdaySound();
        // Tried once in a run: the next sounds neither load again nor say it again.
        QTest::failOnWarning(NoSound);
        alerts.beep();
        alerts.playBirthdaySound();
        QVERIFY(!canberraLoaded());
    }

    // Constructing the alerts loads nothing; the first sound loads the sound system. Each sound
    // that cannot play (here: no sound server) says so, every time.
    void soundSystemLoadsOnFirstSound()
    {
        QVERIFY(!canberraLoaded());
        QTest::failOnWarning(NoSound);
        SystemAlerts alerts(QStringLiteral(KELBO_TUNE), QStringLiteral(KELBO_SOUND_LIBRARY));
        QVERIFY(!canberraLoaded());
        QTest::ignoreMessage(QtWarningMsg, BeepFails);
        alerts.beep();
        QVERIFY(canberraLoaded());
        QTest::ignoreMessage(QtWarningMsg, TuneFails);
        alerts.playBirthdaySound();
        QTest::ignoreMessage(QtWarningMsg, BeepFails);
        alerts.beep();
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
        SystemAlerts alerts(QStringLiteral(KELBO_TUNE), QStringLiteral(KELBO_SOUND_LIBRARY));
        if (!tried) {
            // Turned off while Kelbo runs: a sound tried before, none after.
            writeGnomeSettings("event-sounds=true\n");
            QTest::ignoreMessage(QtWarningMsg, BeepFails);
            alerts.beep();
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
    }

    void cleanupTestCase() { writeGnomeSettings({}); }
};

QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
