// SPDX-License-Identifier: GPL-3.0-or-later
// The data file changed on disk under a running Kelbo: by a sync tool, an editor, in a burst or
// in pieces, emptied, removed, half readable, while the configuration window is open, through a
// link into a synced folder; and the conflict copies sync tools leave beside it.

#include "config/config.h"
#include "data/editortables.h"
#include "data/lastpass.h"
#include "desktop/configurationopener.h"
#include "files/paths.h"
#include "main/datafilewatch.h"
#include "tst_principalsupport.h"

#include <cstdio>

namespace
{
// Start-up delay 0: the start-up display ends at once.
QByteArray watchedFile(const QStringList &birthdays, const QStringList &appointments)
{
    return dataFile(birthdays, appointments, QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n"));
}

// The file Kelbo starts with: Alice's birthday today, a meeting in three days.
const QByteArray AtStart = watchedFile({"12|03|1990|Alice"}, {"15|03|2026|Réunion"});
const QStringList AtStartShown{"List2: C'est l'anniversaire de Alice pour ses 36 ans",
                               "List3: Plus que 3 jours pour : Réunion",
                               "tip: Plus que 3 jours pour : Réunion", "candle: burning"};

// Another machine added a birthday and an appointment of today.
const QByteArray MoreToday = watchedFile({"12|03|1990|Alice", "12|03|0|Bruno"},
                                         {"12|03|2026|Dentiste", "15|03|2026|Réunion"});
const QStringList MoreTodayShown{"List2: C'est l'anniversaire de Alice pour ses 36 ans",
                                 "List2: C'est l'anniversaire Bruno aujourd'hui !",
                                 "List3: Aujourd'hui dernier jour pour : Dentiste",
                                 "List3: Plus que 3 jours pour : Réunion",
                                 "tip: Aujourd'hui dernier jour pour : Dentiste",
                                 "candle: burning"};
const QString MoreTodayNotice = QStringLiteral("tray: C'est l'anniversaire de Alice pour ses 36 "
                                               "ans\nC'est l'anniversaire Bruno aujourd'hui !\n"
                                               "Aujourd'hui dernier jour pour : Dentiste");

// Alice's birthday was moved away: nothing today any more.
const QByteArray NothingToday = watchedFile({"20|03|1990|Alice"}, {"17|03|2026|Banque"});
const QStringList NothingTodayShown{"List1: Dans 8 jours, on fetera les 36 ans de Alice",
                                    "List3: Plus que 5 jours pour : Banque",
                                    "tip: Plus que 5 jours pour : Banque", "candle: frame 1"};

// What the main window and the tray icon show, line by line.
QStringList shown(Program &p)
{
    QStringList out;
    for (const char *name : {"List1", "List2", "List3"}) {
        for (const QString &line : lines(p.list(name)))
            out.append(QLatin1String(name) + QStringLiteral(": ") + line);
    }
    out.append(QStringLiteral("tip: ") + p.tray.tip());
    out.append(p.timer1()->isActive()
                   ? QStringLiteral("candle: burning")
                   : QStringLiteral("candle: frame %1").arg(p.tray.frameIndex()));
    return out;
}

DataFileWatch *fileWatch(Program &p)
{
    return p.control<DataFileWatch>("DataFileWatch");
}

// As Syncthing and Nextcloud write: a new file beside the old one, renamed over it.
void renameOver(const QString &path, const QByteArray &bytes)
{
    const QString temporary = QFileInfo(path).dir().filePath(QStringLiteral(".syncthing.tmp"));
    writeFile(temporary, bytes);
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()))
        qFatal("cannot rename over %s", qPrintable(path));
}

// As an editor writes in place: the file truncated, then written in pieces, each flushed; the
// pause between them is given in milliseconds, or -1 to wait until the watch has looked at the
// file as it stands halfway.
void writeInPlace(const QString &path, const QByteArray &bytes, qsizetype cut, int pauseMs,
                  const QSignalSpy &looks)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    if (cut < 0)
        cut = bytes.size();
    file.write(bytes.first(cut));
    file.flush();
    if (cut < bytes.size()) {
        if (pauseMs >= 0) {
            QTest::qWait(pauseMs);
        } else {
            const qsizetype before = looks.count();
            if (!QTest::qWaitFor([&] { return looks.count() > before; }, 5000))
                qFatal("the watch did not look at the file");
        }
        file.write(bytes.sliced(cut));
    }
    file.close();
}

// Where a link's target lives: a synced folder outside Kelbo's.
QString syncedFolder()
{
    return QDir::cleanPath(kelboFolder() + QStringLiteral("/../Synced"));
}
} // namespace

class TestPrincipalFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        removeKelboFolder();
        QDir(syncedFolder()).removeRecursively();
    }

    void changes_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<QByteArray>("bytes"); // what is written
        QTest::addColumn<qsizetype>("cut");    // written in two pieces cut there, or -1
        QTest::addColumn<int>("pauseMs");      // between the pieces; -1 until the watch looked
        QTest::addColumn<bool>("linked");      // the data file links to a synced folder
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("sent"); // the notifications it brings

        const QStringList none;
        QTest::newRow("Syncthing renames a new copy over it")
            << "rename" << MoreToday << qsizetype(-1) << 0 << false << MoreTodayShown
            << QStringList{MoreTodayNotice};
        QTest::newRow("an editor writes it in place")
            << "write" << NothingToday << qsizetype(-1) << 0 << false << NothingTodayShown << none;
        QTest::newRow("a burst of copies renamed over it")
            << "burst" << MoreToday << qsizetype(-1) << 0 << false << MoreTodayShown
            << QStringList{MoreTodayNotice};
        // Cut after Alice's record, the first piece reads as a whole file without Bruno.
        QTest::newRow("written in two pieces, the first one readable")
            << "write" << MoreToday << qsizetype(MoreToday.indexOf("12\r\n03\r\n0\r\n")) << 50
            << false << MoreTodayShown << QStringList{MoreTodayNotice};
        // Cut inside Bruno's record: a reader sees a record cut short.
        QTest::newRow("a writer that stalls halfway")
            << "write" << MoreToday << qsizetype(MoreToday.indexOf("0\r\nBruno")) << -1 << false
            << MoreTodayShown << QStringList{MoreTodayNotice};
        QTest::newRow("emptied") << "write" << QByteArray() << qsizetype(-1) << 0 << false
                                 << AtStartShown << none;
        QTest::newRow("removed") << "remove" << QByteArray() << qsizetype(-1) << 0 << false
                                 << AtStartShown << none;
        QTest::newRow("a folder in its place")
            << "folder" << QByteArray() << qsizetype(-1) << 0 << false << AtStartShown << none;
        QByteArray unread = MoreToday;
        unread.replace("[Date RDV]", "Dentiste mardi\r\n[Date RDV]");
        QTest::newRow("lines no reader takes")
            << "rename" << unread << qsizetype(-1) << 0 << false << AtStartShown << none;
        QTest::newRow("a link into a synced folder, renamed over there")
            << "rename" << NothingToday << qsizetype(-1) << 0 << true << NothingTodayShown << none;
        QTest::newRow("a link into a synced folder, written in place there")
            << "write" << MoreToday << qsizetype(-1) << 0 << true << MoreTodayShown
            << QStringList{MoreTodayNotice};
    }

    // A change made by another program is read again by itself: the lists, the tooltip and the
    // candle follow, and a line of today that is new is told once. A file that is gone, empty or
    // not wholly readable is never shown: the last good reading stays, without a word, until the
    // file is whole again. Nothing but the reading before and the one after is ever shown.
    void changes()
    {
        QFETCH(QString, way);
        QFETCH(QByteArray, bytes);
        QFETCH(qsizetype, cut);
        QFETCH(int, pauseMs);
        QFETCH(bool, linked);
        QFETCH(QStringList, after);
        QFETCH(QStringList, sent);
        QString path = dataFilePath();
        if (linked) {
            path = QDir(syncedFolder()).filePath(QStringLiteral("Kelbconf.ini"));
            writeFile(path, AtStart);
            QDir().mkpath(kelboFolder());
            QVERIFY(QFile::link(path, dataFilePath()));
        } else {
            writeFile(path, AtStart);
        }
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QVERIFY(p.start());
        QCOMPARE(shown(p), AtStartShown);
        p.notifications.sent.clear();
        QSignalSpy looks(fileWatch(p), &DataFileWatch::changed);
        QList<QStringList> seen;
        connect(fileWatch(p), &DataFileWatch::changed, this, [&] { seen.append(shown(p)); });

        if (way == QLatin1String("rename")) {
            renameOver(path, bytes);
        } else if (way == QLatin1String("write")) {
            writeInPlace(path, bytes, cut, pauseMs, looks);
        } else if (way == QLatin1String("burst")) {
            for (const QByteArray &step : {NothingToday, AtStart, NothingToday, bytes}) {
                renameOver(path, step);
                QTest::qWait(30);
            }
        } else if (way == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (way == QLatin1String("folder")) {
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkdir(path));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!looks.isEmpty(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(shown(p), after, 5000);
        QCOMPARE(sentMessages(p.notifications), sent);
        for (const QStringList &state : seen)
            QVERIFY2(state == AtStartShown || state == after, qPrintable(state.join(u'\n')));
        QVERIFY(p.messages.shown.isEmpty());
        QCOMPARE(configuration.count(), 0);
        QVERIFY(!p.principal.isVisible());

        // The next change, written in place into whatever file is there now, is read again; the
        // same lines of today are not told twice.
        if (way == QLatin1String("folder"))
            QVERIFY(QDir().rmdir(path));
        const qsizetype looked = looks.count();
        writeInPlace(path, MoreToday, -1, 0, looks);
        QTRY_VERIFY_WITH_TIMEOUT(looks.count() > looked, 5000);
        QCOMPARE(shown(p), MoreTodayShown);
        QCOMPARE(sentMessages(p.notifications), QStringList{MoreTodayNotice});
    }

    // The beep of an appointment of today rings at the start; a change by another program rings
    // again only for an appointment of today the user has not heard yet that day, even when the
    // change brings other news of today.
    void ringsOnlyForANewAppointmentOfToday()
    {
        const QByteArray dentist = watchedFile({"20|03|1990|Alice"}, {"12|03|2026|Dentiste"});
        writeFile(dataFilePath(), dentist);
        Program p;
        QVERIFY(p.start());
        QCOMPARE(p.alerts.beeps, 1);
        QSignalSpy looks(fileWatch(p), &DataFileWatch::changed);

        const struct {
            QByteArray bytes;
            int beeps;
        } steps[] = {
            // Something else changed: a birthday added, the appointment kept.
            {watchedFile({"20|03|1990|Alice", "25|03|1980|Bruno"}, {"12|03|2026|Dentiste"}), 1},
            // A birthday of today added: news, but the appointment was heard already.
            {watchedFile({"20|03|1990|Alice", "12|03|1990|Zoé"}, {"12|03|2026|Dentiste"}), 1},
            // A second appointment of today: news, one beep.
            {watchedFile({"20|03|1990|Alice"}, {"12|03|2026|Dentiste", "12|03|2026|Plombier"}), 2},
            // The same two again, in another order: nothing new.
            {watchedFile({"20|03|1990|Alice"}, {"12|03|2026|Plombier", "12|03|2026|Dentiste"}), 2},
        };
        for (const auto &step : steps) {
            const qsizetype looked = looks.count();
            renameOver(dataFilePath(), step.bytes);
            QTRY_VERIFY_WITH_TIMEOUT(looks.count() > looked, 5000);
            QCOMPARE(p.alerts.beeps, step.beeps);
        }
    }

    // A change made during the start-up display, before the watch starts, is not lost.
    void changeDuringTheStartupDisplay()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        Program p;
        QTimer::singleShot(100, &p.principal, [] { renameOver(dataFilePath(), MoreToday); });
        QVERIFY(p.start());
        QTRY_COMPARE_WITH_TIMEOUT(shown(p), MoreTodayShown, 5000);
    }

    // While the configuration window is open, neither it nor the lists change: its save asks
    // about the change. Once it has closed without a save, the file is read again.
    void configurationWindowOpen()
    {
        writeFile(dataFilePath(), AtStart);
        Program p;
        ConfigurationOpener opener(p.state, p.messages, p.clock, p.principal);
        QVERIFY(p.start());
        p.notifications.sent.clear();
        p.control<QPushButton>("Command1")->click();
        QPointer<Config> config = opener.window();
        QVERIFY(config && config->isVisible());
        const QStringList birthdays = describe(config->birthdays());
        QSignalSpy looks(fileWatch(p), &DataFileWatch::changed);

        renameOver(dataFilePath(), MoreToday);
        QTRY_VERIFY_WITH_TIMEOUT(!looks.isEmpty(), 5000);
        QCOMPARE(shown(p), AtStartShown);
        QCOMPARE(describe(config->birthdays()), birthdays);
        QVERIFY(p.notifications.sent.isEmpty());

        control<QPushButton>(config, "Command6")->click(); // "Quitter sans enregistrer"
        QTRY_VERIFY(!config);
        QTRY_COMPARE_WITH_TIMEOUT(shown(p), MoreTodayShown, 5000);
        QCOMPARE(sentMessages(p.notifications), QStringList{MoreTodayNotice});
    }

    void conflictCopyNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("copy");
        QTest::newRow("Syncthing") << "Kelbconf.sync-conflict-20261213-101010-ABCDEF.ini" << true;
        QTest::newRow("Nextcloud") << "Kelbconf (conflicted copy 2026-12-13 101010).ini" << true;
        QTest::newRow("Dropbox") << "Kelbconf (Marie's conflicted copy 2026-12-13).ini" << true;
        QTest::newRow("older ownCloud and Nextcloud")
            << "Kelbconf_conflict-20261213-101010.ini" << true;
        QTest::newRow("any case") << "KELBCONF.SYNC-CONFLICT-20261213-101010-ABCDEF.INI" << true;
        QTest::newRow("the data file") << "Kelbconf.ini" << false;
        QTest::newRow("the writers' lock") << "Kelbconf.ini.lock" << false;
        QTest::newRow("a save under way") << "Kelbconf.ini.AbC123" << false;
        QTest::newRow("another file's copy")
            << "Autre.sync-conflict-20261213-101010-ABCDEF.ini" << false;
        QTest::newRow("a longer name")
            << "Kelbconf2.sync-conflict-20261213-101010-ABCDEF.ini" << false;
        QTest::newRow("not an .ini")
            << "Kelbconf.sync-conflict-20261213-101010-ABCDEF.txt" << false;
        QTest::newRow("a copy made by hand") << "Kelbconf (copie).ini" << false;
        QTest::newRow("ownCloud's way, no date") << "Kelbconf_conflict.ini" << false;
        QTest::newRow("ownCloud's way, another file")
            << "Autre_conflict-20261213-101010.ini" << false;
    }

    void conflictCopyNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, copy);
        QCOMPARE(DataFileWatch::isConflictCopy(name, QStringLiteral("Kelbconf.ini")), copy);
    }

    void conflictCopies_data()
    {
        QTest::addColumn<QStringList>("atStart"); // beside the data file when Kelbo starts
        QTest::addColumn<QStringList>("later");   // left there while it runs
        QTest::addColumn<bool>("service");        // a notification service on the session bus
        QTest::addColumn<QStringList>("sent");

        const QString path = QDir::toNativeSeparators(dataFilePath());
        const QString title = QStringLiteral("title: Kelbo : copie en conflit");
        const auto one = [&path](const QString &way, const QString &name) {
            return way + QStringLiteral(
                             "Un outil de synchronisation a laissé une copie en conflit du fichier "
                             "de données : %1. Kelbo ne la lit pas : comparez-la avec %2, "
                             "reportez-y ce qui manque, puis supprimez-la.")
                             .arg(name, path);
        };
        const QString syncthing = QStringLiteral("Kelbconf.sync-conflict-20261213-101010-ABCD.ini");
        const QString nextcloud =
            QStringLiteral("Kelbconf (conflicted copy 2026-12-13 101010).ini");
        const QString dropbox = QStringLiteral("Kelbconf (Marie's conflicted copy 2026-12-13).ini");

        QTest::newRow("a copy there at the start")
            << QStringList{syncthing} << QStringList() << false
            << QStringList{title, one("tray: ", syncthing)};
        QTest::newRow("a copy left while Kelbo runs, a notification service")
            << QStringList() << QStringList{nextcloud} << true
            << QStringList{title, one("bus giftbox: ", nextcloud)};
        QTest::newRow("several copies, one message")
            << QStringList{syncthing, nextcloud, dropbox} << QStringList() << false
            << QStringList{title,
                           QStringLiteral("tray: Un outil de synchronisation a laissé 3 copies en "
                                          "conflit du fichier de données : %1, %2, %3. Kelbo ne "
                                          "les lit pas : comparez-les avec %4, reportez-y ce qui "
                                          "manque, puis supprimez-les.")
                               .arg(nextcloud, dropbox, syncthing, path)};
        QTest::newRow("each copy named once")
            << QStringList{syncthing} << QStringList{nextcloud} << false
            << QStringList{title, one("tray: ", syncthing), title, one("tray: ", nextcloud)};
        QTest::newRow("files that are no conflict copies")
            << QStringList{"Kelbconf.ini.lock", "Kelbconf.ini.AbC123", "Kelbconf (copie).ini"}
            << QStringList{"Autre.sync-conflict-20261213-101010-ABCD.ini"} << false
            << QStringList();
    }

    // Conflict copies are named in one notification, each once in a run, and never read.
    void conflictCopies()
    {
        QFETCH(QStringList, atStart);
        QFETCH(QStringList, later);
        QFETCH(bool, service);
        QFETCH(QStringList, sent);
        writeFile(dataFilePath(), AtStart);
        // A copy that a reader would take: Kelbo must not.
        for (const QString &name : atStart)
            writeFile(QDir(kelboFolder()).filePath(name), MoreToday);
        Program p;
        p.notifications.service = service;
        QVERIFY(p.start());
        p.notifications.sent.clear();
        QSignalSpy looks(fileWatch(p), &DataFileWatch::changed);
        const auto looked = [&] {
            const qsizetype before = looks.count();
            renameOver(dataFilePath(), AtStart);
            QTRY_VERIFY_WITH_TIMEOUT(looks.count() > before, 5000);
        };
        looked();
        for (const QString &name : later)
            writeFile(QDir(kelboFolder()).filePath(name), MoreToday);
        looked();
        looked();
        QCOMPARE(sentMessages(p.notifications), sent);
        QCOMPARE(shown(p), AtStartShown);
    }

    // A copy is named once, not again at every start, until it changes: a new conflict over it.
    void conflictCopyNamedOnceAcrossStarts()
    {
        writeFile(dataFilePath(), AtStart);
        const QString copy =
            QDir(kelboFolder()).filePath(QStringLiteral("Kelbconf_conflict-20261213-101010.ini"));
        // What a start says of conflict copies, once its watch has found the copy.
        const auto start = [](QStringList &told) {
            Program p;
            QSignalSpy found(fileWatch(p), &DataFileWatch::conflictCopiesFound);
            QVERIFY(p.start());
            QTRY_VERIFY_WITH_TIMEOUT(found.count() > 0, 5000);
            QCoreApplication::processEvents();
            told = sentMessages(p.notifications).filter(QStringLiteral("conflit"));
        };
        const QStringList named{QStringLiteral("title: Kelbo : copie en conflit"),
                                QStringLiteral("tray: Un outil de synchronisation a laissé une "
                                               "copie en conflit du fichier de données : "
                                               "Kelbconf_conflict-20261213-101010.ini. Kelbo ne la "
                                               "lit pas : comparez-la avec %1, reportez-y ce qui "
                                               "manque, puis supprimez-la.")
                                    .arg(QDir::toNativeSeparators(dataFilePath()))};
        // The copy as it is, then changed by another conflict over the same name.
        for (const QByteArray &contents : {MoreToday, MoreToday + "\r\n"}) {
            writeFile(copy, contents);
            QStringList told;
            start(told);
            QCOMPARE(told, named);
            start(told);
            QCOMPARE(told, QStringList());
        }
    }

    // A copy beside the file that the data file links to, in the synced folder, is named by its
    // path.
    void conflictCopyBesideTheLinkedFile()
    {
        const QString target = QDir(syncedFolder()).filePath(QStringLiteral("Kelbconf.ini"));
        writeFile(target, AtStart);
        QDir().mkpath(kelboFolder());
        QVERIFY(QFile::link(target, dataFilePath()));
        const QString copy =
            QDir(syncedFolder()).filePath(QStringLiteral("Kelbconf.sync-conflict-1-2-X.ini"));
        writeFile(copy, MoreToday);
        Program p;
        QVERIFY(p.start());
        p.notifications.sent.clear();
        QTRY_VERIFY_WITH_TIMEOUT(!p.notifications.sent.isEmpty(), 5000);
        QCOMPARE(p.notifications.sent.first().title, QStringLiteral("Kelbo : copie en conflit"));
        QVERIFY2(p.notifications.sent.first().text.contains(QStringLiteral(" : %1. ").arg(
                     QDir::toNativeSeparators(QFileInfo(copy).canonicalFilePath()))),
                 qPrintable(p.notifications.sent.first().text));
    }

    // A data file that goes while Kelbo runs (moved away by hand, by a sync tool) is no first
    // run: whatever the pass (a second start, a click on the icon, the day's change), the lists
    // keep the last reading, no configuration window opens, no tune the user had removed comes
    // back, and the user hears of it once. The file that comes back is read as any change.
    void aFileGoneIsNoFirstRun_data()
    {
        QTest::addColumn<QString>("pass");
        QTest::newRow("a second start") << "activate";
        QTest::newRow("a click on the icon") << "tray";
        QTest::newRow("the day's change") << "day";
    }

    void aFileGoneIsNoFirstRun()
    {
        QFETCH(QString, pass);
        writeFile(dataFilePath(), AtStart);
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QVERIFY(p.start());
        QCOMPARE(shown(p), AtStartShown);
        QVERIFY(!QFileInfo::exists(soundSwitchPath()));
        p.notifications.sent.clear();
        const Settings settings = p.state.settings;

        const QString elsewhere = QDir::cleanPath(kelboFolder() + QStringLiteral("/../ailleurs"));
        QFile::remove(elsewhere);
        QVERIFY(QFile::rename(dataFilePath(), elsewhere));
        const auto passNow = [&] {
            if (pass == QLatin1String("activate"))
                p.principal.activate();
            else if (pass == QLatin1String("tray"))
                emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
            else
                emit p.dayWatch()->dayChanged();
        };
        const QString told = QStringLiteral("tray: Le fichier de données %1 a disparu. Kelbo "
                                            "montre les dates lues avant sa disparition, jusqu'à "
                                            "ce qu'il revienne.")
                                 .arg(QDir::toNativeSeparators(dataFilePath()));
        for (int time = 0; time < 2; ++time) {
            passNow();
            QCOMPARE(configuration.count(), 0);
            QCOMPARE(shown(p), AtStartShown);
            QVERIFY(p.state.settings == settings);
            QVERIFY(!QFileInfo::exists(soundSwitchPath()));
            QVERIFY(!QFileInfo::exists(dataFilePath()));
            QCOMPARE(sentMessages(p.notifications), QStringList{told});
            QVERIFY(p.messages.shown.isEmpty());
            p.principal.hide();
        }

        // Back, with other dates: read as any change.
        QVERIFY(QFile::rename(elsewhere, dataFilePath()));
        renameOver(dataFilePath(), MoreToday);
        QTRY_COMPARE_WITH_TIMEOUT(shown(p), MoreTodayShown, 5000);
        QCOMPARE(configuration.count(), 0);
    }

    // The configuration window opened while the file is gone shows what was read; a file that
    // comes back before the save is never written over without the question.
    void aSaveAsksBeforeWritingOverAFileThatCameBack()
    {
        writeFile(dataFilePath(), AtStart);
        Program p;
        ConfigurationOpener opener(p.state, p.messages, p.clock, p.principal);
        QVERIFY(p.start());
        const QString elsewhere = QDir::cleanPath(kelboFolder() + QStringLiteral("/../ailleurs"));
        QFile::remove(elsewhere);
        QVERIFY(QFile::rename(dataFilePath(), elsewhere));
        p.principal.activate();
        p.control<QPushButton>("Command1")->click();
        QPointer<Config> config = opener.window();
        QVERIFY(config && config->isVisible());
        QCOMPARE(describe(config->birthdays()), QStringList{"12|03|1990|Alice"});
        QVERIFY(control<QPushButton>(config, "Command5")->isEnabled());

        writeFile(dataFilePath(), MoreToday);
        p.messages.shown.clear();
        p.messages.answer({true, false});
        control<QPushButton>(config, "Command5")->click();
        QCOMPARE(p.messages.texts(),
                 (QStringList{"Etes-vous sur de vouloir enregistrer ?",
                              "Le fichier a été modifié par un autre programme depuis l'ouverture "
                              "de cette fenêtre. Enregistrer quand même et remplacer ces "
                              "modifications ?"}));
        QCOMPARE(readAll(dataFilePath()), MoreToday);
        QVERIFY(config);

        // Still gone at the save: what was read is written back.
        QVERIFY(QFile::remove(dataFilePath()));
        p.messages.answer({true});
        control<QPushButton>(config, "Command5")->click();
        QTRY_VERIFY(!config);
        QCOMPARE(LoadEditorTables(readAll(dataFilePath())).BirthdayTable.count(), 1);
        QCOMPARE(LoadEditorTables(readAll(dataFilePath())).BirthdayTable.at(1).name.toText(),
                 QStringLiteral("Alice"));
    }

    // A data file that comes after the start (a sync tool at login) when Kelbo has run here
    // before (its day of the last pass, three days back) is no first run: no configuration
    // window, no tune switched on, the tooltip says Kelbo waits for it. When it comes, the whole
    // first pass runs: the start-up display, today's lines and what fell meanwhile.
    void aFileThatComesAfterTheStart()
    {
        QVERIFY(recordLastPass(lastPassPath(), Today.addDays(-3)).ok);
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        VisibilityLog log(&p.principal);
        QVERIFY(p.start());
        QCOMPARE(configuration.count(), 0);
        QVERIFY(!QFileInfo::exists(soundSwitchPath()));
        QCOMPARE(p.tray.tip(), Principal::WaitingForFileTip);
        QVERIFY(!p.principal.startupDisplayEnded());
        QVERIFY(p.notifications.sent.isEmpty());

        // Alice's birthday was two days ago; a meeting today.
        const QByteArray late = dataFile({"10|03|1990|Alice"}, {"12|03|2026|Réunion"},
                                         QStringLiteral(" 1 \r\n 1 \r\n 1 \r\n"));
        renameOver(dataFilePath(), late);
        QTRY_VERIFY_WITH_TIMEOUT(p.principal.startupDisplayEnded(), 5000);
        QCOMPARE(log.events.mid(log.events.size() - 2),
                 QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
        QCOMPARE(lines(p.list("List3")), QStringList{"Aujourd'hui dernier jour pour : Réunion"});
        QCOMPARE(p.alerts.beeps, 1);
        QTRY_COMPARE_WITH_TIMEOUT(
            sentMessages(p.notifications),
            (QStringList{"title: Pendant votre absence",
                         "tray: Le 10/03, c'était l'anniversaire de Alice pour ses 36 ans",
                         "tray: Aujourd'hui dernier jour pour : Réunion"}),
            5000);
        QCOMPARE(readLastPass(lastPassPath()), Today);
        QCOMPARE(configuration.count(), 0);
        QVERIFY(!QFileInfo::exists(soundSwitchPath()));
    }

    // A file that becomes readable under a running Kelbo (a folder stood in its place at the
    // start) is read with what fell while no pass could read it, as a pass of Kelbo's own is.
    void aChangeTellsWhatFellMeanwhile()
    {
        QVERIFY(recordLastPass(lastPassPath(), Today.addDays(-3)).ok);
        QVERIFY(QDir().mkpath(dataFilePath()));
        Program p;
        // The start-up display of a file that could not be read: ended at once.
        QTimer::singleShot(100, &p.principal,
                           [&p] { p.control<QPushButton>("Command2")->click(); });
        QVERIFY(p.start());
        QCOMPARE(p.messages.shown.size(), 1);
        p.notifications.sent.clear();

        QVERIFY(QDir().rmdir(dataFilePath()));
        renameOver(dataFilePath(),
                   watchedFile({"12|03|1990|Alice", "11|03|1980|Bruno"}, {"15|03|2026|Réunion"}));
        QTRY_COMPARE_WITH_TIMEOUT(
            sentMessages(p.notifications),
            (QStringList{"title: Pendant votre absence",
                         "tray: Le 11/03, c'était l'anniversaire de Bruno pour ses 46 ans",
                         "tray: C'est l'anniversaire de Alice pour ses 36 ans"}),
            5000);
        QCOMPARE(readLastPass(lastPassPath()), Today);
    }

    // The data folder replaced by a link to a synced folder while Kelbo runs, as the README's
    // sync set-up does: the watch follows the folder to its new place.
    void aDataFolderReplacedByALink()
    {
        writeFile(dataFilePath(), AtStart);
        Program p;
        QVERIFY(p.start());
        QCOMPARE(shown(p), AtStartShown);
        QSignalSpy looks(fileWatch(p), &DataFileWatch::changed);

        // The synced folder has no data file yet: only a watch on the folder itself can see
        // the one the sync tool brings.
        const QString synced = syncedFolder();
        QVERIFY(QDir().mkpath(synced));
        const QString aside = kelboFolder() + QStringLiteral(".avant");
        QDir(aside).removeRecursively();
        QVERIFY(QFile::rename(kelboFolder(), aside));
        QVERIFY(QFile::link(synced, kelboFolder()));
        QTRY_VERIFY_WITH_TIMEOUT(!looks.isEmpty(), 5000);
        QCOMPARE(shown(p), AtStartShown);

        renameOver(synced + QStringLiteral("/Kelbconf.ini"), MoreToday);
        QTRY_COMPARE_WITH_TIMEOUT(shown(p), MoreTodayShown, 5000);
        QFile::remove(kelboFolder());
        QDir(aside).removeRecursively();
    }
};

QTEST_MAIN(TestPrincipalFile)
#include "tst_principalfile.moc"
