// SPDX-License-Identifier: GPL-3.0-or-later
// The real sounds: the sound system is loaded when the first clip is about to play, and a sound
// library that cannot be loaded leaves Kelbo silent, said once.

#include "main/alerts.h"
#include "testsupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace
{
bool multimediaLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    return maps.readAll().contains("libQt6Multimedia");
}

const QRegularExpression NoSound(QStringLiteral("^Kelbo : pas de son"));
} // namespace

class TestAlerts : public QObject
{
    Q_OBJECT

private slots:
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
        SystemAlerts alerts(library);
        QTest::ignoreMessage(QtWarningMsg, NoSound);
        alerts.playBirthdaySound(QStringLiteral(":/birthday.wav"));
        // Tried once in a run: the next clips neither load again nor say it again.
        QTest::failOnWarning(NoSound);
        alerts.beep();
        alerts.playBirthdaySound(QStringLiteral(":/birthday.wav"));
        QVERIFY(!multimediaLoaded());
    }

    // Constructing the alerts loads nothing; the first clip loads the sound system.
    void soundSystemLoadsOnFirstClip()
    {
        QVERIFY(!multimediaLoaded());
        QTest::failOnWarning(NoSound);
        SystemAlerts alerts(QStringLiteral(KELBO_SOUND_LIBRARY));
        QVERIFY(!multimediaLoaded());
        alerts.beep();
        QVERIFY(multimediaLoaded());
        alerts.playBirthdaySound(QStringLiteral(":/birthday.wav"));
    }
};

QTEST_GUILESS_MAIN(TestAlerts)
#include "tst_alerts.moc"
