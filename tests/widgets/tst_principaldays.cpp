// SPDX-License-Identifier: GPL-3.0-or-later
// The day changing under a running Kelbo, and the desktop notifications of today's lines.

#include "data/lastpass.h"
#include "data/soundswitch.h"
#include "files/paths.h"
#include "tst_principalsupport.h"

#include <QTemporaryDir>

namespace
{
// Birthdays on 5, 11 and 12 March (today), an appointment on 7 March, for the days missed.
void writeAbsenceFile(int delay = 0)
{
    writeFile(dataFilePath(), dataFile({"05|03|1990|Marie", "11|03| 0 |Paul", "12|03|1970|Léa"},
                                       {"07|03|2026|Dentiste à 14 h"},
                                       QStringLiteral(" %1 \r\n 1 \r\n 1 \r\n").arg(delay)));
}
} // namespace

class TestPrincipalDays : public QObject
{
    Q_OBJECT

private slots:
    void init() { removeKelboFolder(); }

    void notificationBody_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        QTest::newRow("a service that reads markup")
            << true << "Aujourd'hui dernier jour pour : &lt;b&gt;Dentiste&lt;/b&gt; &amp; Cie";
        QTest::newRow("a plain-text service")
            << false << "Aujourd'hui dernier jour pour : <b>Dentiste</b> & Cie";
    }

    void notificationBody()
    {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        QCOMPARE(
            DesktopNotifications::body(
                QStringLiteral("Aujourd'hui dernier jour pour : <b>Dentiste</b> & Cie"), markup),
            body);
    }

    void dayChange_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("later");
        QTest::addColumn<QStringList>("List2");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<int>("tunes");
        QTest::addColumn<bool>("animated");
        const QStringList none;
        const QStringList zoeAndMarc{"C'est l'anniversaire de <b>Zoé</b> pour ses 36 ans",
                                     "C'est l'anniversaire Marc aujourd'hui !"};
        const QString dentist = QStringLiteral("Aujourd'hui dernier jour pour : Dentiste");
        QTest::newRow("birthdays and an appointment start today")
            << Today.addDays(-1) << Today << zoeAndMarc << dentist << 1 << 1 << true;
        QTest::newRow("the birthdays are over")
            << Today << Today.addDays(1) << none
            << "Plus que 7 jours pour : Réunion <i>annuelle</i>" << 1 << 1 << false;
        // The tune plays once a day: the birthday of a later day plays it again.
        QTest::newRow("awake again days later, another birthday")
            << Today << Today.addDays(3)
            << QStringList{"C'est l'anniversaire de Marie pour ses 56 ans"}
            << "Plus que 5 jours pour : Réunion <i>annuelle</i>" << 1 << 2 << true;
        QTest::newRow("the same day: no pass")
            << Today << Today << zoeAndMarc << dentist << 1 << 1 << true;
        QTest::newRow("the same day without a reminder")
            << Today.addDays(-1) << Today.addDays(-1) << none
            << "Plus que 9 jours pour : Réunion <i>annuelle</i>" << 0 << 0 << false;
    }

    // Kelbo runs for days: when the date moves on, a pass shows the new day by itself, with the
    // new day's alerts and without the start-up display.
    void dayChange()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, later);
        QFETCH(QStringList, List2);
        QFETCH(QString, tip);
        QFETCH(int, beeps);
        QFETCH(int, tunes);
        QFETCH(bool, animated);
        installDataFile(QStringLiteral("window-lists.ini"));
        installSoundSwitch();
        Program p;
        p.clock.date = start;
        QVERIFY(p.start());
        const QStringList List1Before = lines(p.list("List1"));
        p.tick();
        p.tick();
        const int frameBefore = p.tray.frameIndex();
        VisibilityLog log(&p.principal);

        p.clock.date = later;
        p.dayWatch()->check();
        QCOMPARE(lines(p.list("List2")), List2);
        QCOMPARE(p.tray.tip(), tip);
        QCOMPARE(p.alerts.beeps, beeps);
        QCOMPARE(p.alerts.tunes, tunes);
        QCOMPARE(p.timer1()->isActive(), animated);
        QVERIFY(log.events.isEmpty());
        QVERIFY(!p.principal.isVisible());
        if (later == start) {
            QCOMPARE(lines(p.list("List1")), List1Before);
            QCOMPARE(p.tray.frameIndex(), frameBefore);
        } else {
            QVERIFY(lines(p.list("List1")) != List1Before);
            // Yesterday's candle is put out; a birthday of today lights it again from the start.
            QCOMPARE(p.tray.frameIndex(), 1);
            if (animated) {
                p.tick();
                QCOMPARE(p.tray.frameIndex(), 2);
            }
        }
    }

    // Before the first save there is no file: a new day opens no second configuration window.
    void dayChangeAtTheFirstRun()
    {
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QVERIFY(p.start());
        p.clock.date = Today.addDays(1);
        p.dayWatch()->check();
        QCOMPARE(configuration.count(), 1);
        QVERIFY(p.notifications.sent.isEmpty());
    }

    // The watch looks at the clock again after each look, never more than a minute later.
    void dayWatchTimer()
    {
        Program p;
        auto *timer = p.dayWatch()->findChild<QTimer *>();
        QVERIFY(timer);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(timer->isActive());
            // The interval asked for: a coarse timer may add up to a second to what remains.
            QVERIFY(timer->interval() > 0 && timer->interval() <= 60000);
            // As the single shot fires: the timer stops, then signals.
            timer->stop();
            QMetaObject::invokeMethod(timer, "timeout");
        }
        QVERIFY(timer->isActive());
    }

    void nextLookAtTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("wait");
        const auto at = [](QDate day, QTime time) { return QDateTime(day, time, Qt::UTC); };
        QTest::newRow("midday") << at(Today, QTime(12, 0)) << 60000;
        QTest::newRow("midnight") << at(Today, QTime(0, 0)) << 60000;
        QTest::newRow("a minute and a half before midnight")
            << at(Today, QTime(23, 58, 30)) << 60000;
        QTest::newRow("half a minute before midnight") << at(Today, QTime(23, 59, 30)) << 31000;
        QTest::newRow("just before midnight") << at(Today, QTime(23, 59, 59, 900)) << 1100;
        QTest::newRow("New Year's Eve") << at(QDate(2026, 12, 31), QTime(23, 59, 50)) << 11000;
        QTest::newRow("the end of February in a leap year")
            << at(QDate(2028, 2, 28), QTime(23, 59, 45)) << 16000;
    }

    void nextLookAtTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, wait);
        QCOMPARE(DayWatch::msecsToNextCheck(now), wait);
    }

    void notifications_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QDate>("firstDay");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QDate>("secondDay");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("service"); // a notification service on the session bus
        // "tray: text", or "bus PICTURE: text" for Kelbo's own message through the service
        QTest::addColumn<QStringList>("sentFirst");
        QTest::addColumn<QStringList>("sentSecond"); // what the second pass adds

        const QString zoe = QStringLiteral("12|03|1990|Zoé");
        const QString marc = QStringLiteral("12|03|0|Marc");
        const QString dentist = QStringLiteral("12|03|2026|Dentiste");
        const QString meeting = QStringLiteral("20|03|2026|Réunion");
        // Start-up delay 0: the start-up display ends at once.
        const auto dataFile = [](const QStringList &birthdays, const QStringList &appointments) {
            return ::dataFile(birthdays, appointments, QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n"));
        };
        const QByteArray today = dataFile({zoe, marc}, {dentist, meeting});
        const QString todayLines = QStringLiteral("C'est l'anniversaire de Zoé pour ses 36 ans\n"
                                                  "C'est l'anniversaire Marc aujourd'hui !\n"
                                                  "Aujourd'hui dernier jour pour : Dentiste");
        const QStringList none;

        QTest::newRow("a birthday today, then the same day again")
            << today << Today << today << Today << true << false
            << QStringList{"tray: " + todayLines} << none;
        QTest::newRow("a new line the same day")
            << today << Today << dataFile({zoe, marc, QStringLiteral("12|03|2000|Ana")}, {dentist})
            << Today << true << false << QStringList{"tray: " + todayLines}
            << QStringList{"tray: C'est l'anniversaire de Zoé pour ses 36 ans\n"
                           "C'est l'anniversaire Marc aujourd'hui !\n"
                           "C'est l'anniversaire de Ana pour ses 26 ans\n"
                           "Aujourd'hui dernier jour pour : Dentiste"};
        QTest::newRow("a line gone and back the same day")
            << today << Today << dataFile({zoe}, {dentist, meeting}) << Today << true << false
            << QStringList{"tray: " + todayLines} << none;
        // The same line on two days: the next day starts afresh.
        const QByteArray twoDays = dataFile({marc, QStringLiteral("13|03|0|Marc")}, {});
        QTest::newRow("the next day")
            << twoDays << Today << twoDays << Today.addDays(1) << true << false
            << QStringList{"tray: C'est l'anniversaire Marc aujourd'hui !"}
            << QStringList{"tray: C'est l'anniversaire Marc aujourd'hui !"};
        QTest::newRow("nothing today") << today << Today.addDays(-1) << today << Today.addDays(-1)
                                       << true << false << none << none;
        QTest::newRow("an appointment of today")
            << dataFile({}, {dentist, meeting}) << Today << QByteArray() << Today << true << false
            << QStringList{"tray: Aujourd'hui dernier jour pour : Dentiste"} << none;
        // With a notification service, Kelbo's own message goes there, tray or not: the candle
        // for a birthday, the gift box for appointments only.
        QTest::newRow("a service and a tray") << today << Today << today << Today << true << true
                                              << QStringList{"bus candle1: " + todayLines} << none;
        QTest::newRow("a service, an appointment of today")
            << dataFile({}, {dentist, meeting}) << Today << QByteArray() << Today << true << true
            << QStringList{"bus giftbox: Aujourd'hui dernier jour pour : Dentiste"} << none;
        QTest::newRow("a service and no tray") << today << Today << today << Today << false << true
                                               << QStringList{"bus candle1: " + todayLines} << none;
        QTest::newRow("a service and no tray, the next day")
            << twoDays << Today << twoDays << Today.addDays(1) << false << true
            << QStringList{"bus candle1: C'est l'anniversaire Marc aujourd'hui !"}
            << QStringList{"bus candle1: C'est l'anniversaire Marc aujourd'hui !"};
        // Neither a service nor a tray yet: the message waits for the icon (lateTray).
        QTest::newRow("no service, no tray")
            << today << Today << today << Today << false << false << none << none;
    }

    // A pass that finds a line of today not yet announced today tells the desktop, once, with all
    // of today's lines; the first pass's message waits for the tray icon.
    void notifications()
    {
        QFETCH(QByteArray, first);
        QFETCH(QDate, firstDay);
        QFETCH(QByteArray, second);
        QFETCH(QDate, secondDay);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, service);
        QFETCH(QStringList, sentFirst);
        QFETCH(QStringList, sentSecond);
        writeFile(dataFilePath(), first);
        Program p(trayAvailable);
        p.notifications.service = service;
        p.clock.date = firstDay;
        QVERIFY(p.start());
        QCOMPARE(sentMessages(p.notifications), sentFirst);

        p.notifications.sent.clear();
        if (!second.isEmpty())
            writeFile(dataFilePath(), second);
        p.clock.date = secondDay;
        if (secondDay != firstDay)
            p.dayWatch()->check();
        else
            p.principal.refreshLists();
        QCOMPARE(sentMessages(p.notifications), sentSecond);
    }

    void absence_data()
    {
        QTest::addColumn<QDate>("lastPass");      // the day recorded before the first start; none
        QTest::addColumn<QList<QDate>>("starts"); // each a new run of Kelbo on that day
        QTest::addColumn<bool>("service");
        // What each start sends, each message after the number of its start.
        QTest::addColumn<QStringList>("sent");

        const QString away = QStringLiteral("title: Pendant votre absence");
        const QString week =
            QStringLiteral("Le 05/03, c'était l'anniversaire de Marie pour ses 36 ans\n"
                           "Le 07/03 : Dentiste à 14 h\n"
                           "Le 11/03, c'était l'anniversaire de Paul");
        const QString lea = QStringLiteral("C'est l'anniversaire de Léa pour ses 56 ans");
        const QString paul = QStringLiteral("C'est l'anniversaire Paul aujourd'hui !");

        // Today's lines come in a message of their own, after the days missed; a new run tells
        // today's again, never the days missed.
        QTest::newRow("a week away, then a second start the same day")
            << Today.addDays(-8) << QList<QDate>{Today, Today} << false
            << QStringList{"1 " + away, "1 tray: " + week, "1 tray: " + lea, "2 tray: " + lea};
        QTest::newRow("a week away, a notification service")
            << Today.addDays(-8) << QList<QDate>{Today} << true
            << QStringList{"1 " + away, "1 bus candle1: " + week, "1 bus candle1: " + lea};
        QTest::newRow("appointments only: the gift box")
            << Today.addDays(-6) << QList<QDate>{Today.addDays(-2)} << true
            << QStringList{"1 " + away, "1 bus giftbox: Le 07/03 : Dentiste à 14 h"};
        QTest::newRow("the first start: nothing missed")
            << QDate() << QList<QDate>{Today, Today.addDays(2)} << false
            << QStringList{"1 tray: " + lea};
        QTest::newRow("back the next day")
            << Today.addDays(-1) << QList<QDate>{Today} << false << QStringList{"1 tray: " + lea};
        // The clock back from the 15th to the 10th, then right again: the days in between were
        // seen by the pass of the 10th.
        QTest::newRow("the clock went back")
            << Today.addDays(3) << QList<QDate>{Today.addDays(-2), Today.addDays(-1)} << false
            << QStringList{"2 tray: " + paul};
        QTest::newRow("a start after each day missed")
            << Today.addDays(-8) << QList<QDate>{Today.addDays(-6), Today.addDays(-1), Today}
            << false
            << QStringList{"1 " + away,
                           "1 tray: Le 05/03, c'était l'anniversaire de Marie pour ses 36 ans",
                           "2 " + away,
                           "2 tray: Le 07/03 : Dentiste à 14 h",
                           "2 tray: " + paul,
                           "3 tray: " + lea};
    }

    // Each start tells once, in one message, the birthdays and appointments that fell since the
    // last pass of any run, and records its day.
    void absence()
    {
        QFETCH(QDate, lastPass);
        QFETCH(QList<QDate>, starts);
        QFETCH(bool, service);
        QFETCH(QStringList, sent);
        writeAbsenceFile();
        if (lastPass.isValid())
            QVERIFY(recordLastPass(lastPassPath(), lastPass).ok);
        QStringList all;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            Program p;
            p.notifications.service = service;
            p.clock.date = starts.at(i);
            QVERIFY(p.start());
            for (const QString &message : sentMessages(p.notifications))
                all.append(QString::number(i + 1) + u' ' + message);
            QCOMPARE(readLastPass(lastPassPath()), starts.at(i));
        }
        QCOMPARE(all, sent);
    }

    // A message that could not be shown is told at the next start: the day is recorded only once
    // it has been. Here Kelbo ends during the start-up display, then finds neither a tray nor a
    // notification service; the third start shows it, the fourth has nothing more to tell.
    void absenceWaitsUntilItIsShown()
    {
        writeAbsenceFile(1);
        QVERIFY(recordLastPass(lastPassPath(), Today.addDays(-8)).ok);
        {
            Program p;
            QTimer::singleShot(100, &p.principal, [&p] {
                p.edition()->findChild<QAction *>(QStringLiteral("Quitter"))->trigger();
            });
            QVERIFY(p.start());
            QVERIFY(p.notifications.sent.isEmpty());
        }
        QCOMPARE(readLastPass(lastPassPath()), Today.addDays(-8));
        {
            Program p(false);
            QVERIFY(p.start());
            p.principal.refreshLists();
            QVERIFY(p.notifications.sent.isEmpty());
        }
        QCOMPARE(readLastPass(lastPassPath()), Today.addDays(-8));
        {
            Program p;
            QVERIFY(p.startHidden());
            QCOMPARE(sentMessages(p.notifications).filter("Pendant votre absence").size(), 1);
            p.principal.refreshLists();
            QCOMPARE(sentMessages(p.notifications).filter("Pendant votre absence").size(), 1);
        }
        QCOMPARE(readLastPass(lastPassPath()), Today);
        Program p;
        QVERIFY(p.startHidden());
        QCOMPARE(sentMessages(p.notifications).filter("Pendant votre absence").size(), 0);
    }

    void failingService_data()
    {
        QTest::addColumn<QString>("tray");     // "X11", "StatusNotifierItem", or "none" for good
        QTest::addColumn<bool>("hangs");       // the service never answers; else it refuses at once
        QTest::addColumn<QStringList>("sent"); // what the icon showed
        QTest::addColumn<QStringList>("boxes");

        const QString away = QStringLiteral("Pendant votre absence");
        const QString week =
            QStringLiteral("Le 05/03, c'était l'anniversaire de Marie pour ses 36 ans\n"
                           "Le 07/03 : Dentiste à 14 h\n"
                           "Le 11/03, c'était l'anniversaire de Paul");
        const QStringList balloons{"title: " + away, "tray: " + week,
                                   "tray: C'est l'anniversaire de Léa pour ses 56 ans"};
        QTest::newRow("X11 tray, the service refuses")
            << "X11" << false << balloons << QStringList();
        QTest::newRow("X11 tray, the service hangs") << "X11" << true << balloons << QStringList();
        // Such a tray's balloons go through the same service: the window tells. Today's lines are
        // its lists; what fell while away comes in a box.
        QTest::newRow("StatusNotifierItem tray, the service refuses")
            << "StatusNotifierItem" << false << QStringList() << QStringList{away + "\n\n" + week};
        QTest::newRow("StatusNotifierItem tray, the service hangs")
            << "StatusNotifierItem" << true << QStringList() << QStringList{away + "\n\n" + week};
        // The message waits for a tray until the wait is given up.
        QTest::newRow("no tray, the service refuses")
            << "none" << false << QStringList()
            << QStringList{away + "\n\n" + week, "Erreur V99100-Icn-O"};
        QTest::newRow("no tray, the service hangs")
            << "none" << true << QStringList()
            << QStringList{away + "\n\n" + week, "Erreur V99100-Icn-O"};
    }

    // A notification service that is absent, cannot start, answers an error or never answers
    // loses nothing: the message goes to the tray icon's balloon, else to the window, and the day
    // is recorded only once it has been shown.
    void failingService()
    {
        QFETCH(QString, tray);
        QFETCH(bool, hangs);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, boxes);
        writeAbsenceFile();
        QVERIFY(recordLastPass(lastPassPath(), Today.addDays(-8)).ok);
        Program p(tray != QLatin1String("none"));
        if (tray == QLatin1String("StatusNotifierItem"))
            p.trayKind = TrayPresence::Kind::StatusNotifier;
        p.tray.setGrace(GraceMs);
        p.notifications.hangs = hangs;
        QVERIFY(p.start());
        QVERIFY(p.notifications.desktopCalls > 0);
        if (hangs) {
            // Nothing is shown while the service may still answer.
            QVERIFY(p.notifications.sent.isEmpty());
            QVERIFY(p.messages.shown.isEmpty());
            QCOMPARE(readLastPass(lastPassPath()), Today.addDays(-8));
            auto *bound = p.principal.findChild<QTimer *>(QStringLiteral("AnnouncerBound"));
            QVERIFY(bound && bound->isActive());
            QCOMPARE(bound->interval(), Announcer::AnswerBoundMs);
            // The service's time is up; the next message's will be sooner.
            p.principal.findChild<Announcer *>()->setAnswerBound(100);
            bound->stop();
            QMetaObject::invokeMethod(bound, "timeout");
        }
        if (tray == QLatin1String("none"))
            QCOMPARE(readLastPass(lastPassPath()), Today.addDays(-8));
        QTRY_COMPARE(p.messages.texts(), boxes);
        QTRY_VERIFY(p.principal.findChild<Announcer *>()->idle());
        QCOMPARE(sentMessages(p.notifications), sent);
        QCOMPARE(readLastPass(lastPassPath()), Today);
        QVERIFY(p.principal.isVisible() == (tray != QLatin1String("X11")));
    }

    void unusableStateFolder_data()
    {
        QTest::addColumn<QString>("spoil");
        QTest::addColumn<bool>("asRoot"); // whether root, who writes anywhere, meets it too
        QTest::newRow("a file where the state folder goes") << "file" << true;
        QTest::newRow("a folder in the file's place") << "folder" << true;
        QTest::newRow("a read-only state folder") << "read-only folder" << false;
        QTest::newRow("a read-only file") << "read-only file" << false;
    }

    // A state folder that cannot keep the day of the last pass neither tells the same absence at
    // every start nor loses it: the day goes to the fallback file in the cache location, and the
    // user is told once a run, in a box.
    void unusableStateFolder()
    {
        QFETCH(QString, spoil);
        QFETCH(bool, asRoot);
        if (!asRoot && ::geteuid() == 0)
            QSKIP("root writes in a read-only folder and over a read-only file");
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state"));
        const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        const auto restore = qScopeGuard([&] {
            QFile(state + QStringLiteral("/kelbo"))
                .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                QFileDevice::ExeOwner);
            qputenv("XDG_STATE_HOME", stateHome);
        });
        QCOMPARE(lastPassPath(), state + QStringLiteral("/kelbo/last-pass"));
        if (spoil == QLatin1String("file")) {
            writeFile(state, "not a folder\n");
        } else if (spoil == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(lastPassPath()));
        } else {
            QVERIFY(recordLastPass(lastPassPath(), Today.addDays(-8)).ok);
            if (spoil == QLatin1String("read-only file"))
                QVERIFY(QFile(lastPassPath()).setPermissions(QFileDevice::ReadOwner));
            else
                QVERIFY(QFile(state + QStringLiteral("/kelbo"))
                            .setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        }
        writeAbsenceFile();

        const QString week =
            QStringLiteral("Le 05/03, c'était l'anniversaire de Marie pour ses 36 ans\n"
                           "Le 07/03 : Dentiste à 14 h\n"
                           "Le 11/03, c'était l'anniversaire de Paul");
        const QString lea = QStringLiteral("tray: C'est l'anniversaire de Léa pour ses 56 ans");
        // A week before, then twice today.
        const QList<QDate> starts{Today.addDays(-8), Today, Today};
        const QList<QStringList> told{
            {}, {"title: Pendant votre absence", "tray: " + week, lea}, {lea}};
        QStringList boxes;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            Program p;
            p.clock.date = starts.at(i);
            QVERIFY(p.start());
            QTest::qWait(50); // the box waits for the event loop
            QCOMPARE(sentMessages(p.notifications), told.at(i));
            QVERIFY(p.messages.shown.size() <= 1);
            boxes.append(p.messages.texts());
        }
        QVERIFY2(!boxes.isEmpty(), "the user was never told");
        for (const QString &box : boxes) {
            QVERIFY2(box.startsWith(QStringLiteral("Impossible de noter le jour du passage dans ") +
                                    lastPassPath() + QStringLiteral(" : ")),
                     qPrintable(box));
            QVERIFY2(box.endsWith(QStringLiteral("Kelbo le note à la place dans ") +
                                  lastPassFallbackPath() + u'.'),
                     qPrintable(box));
        }
        QCOMPARE(readLastPass(lastPassFallbackPath()), Today);
    }

    // A machine asleep for days: the pass of the day it wakes on tells what fell meanwhile, once,
    // and a tray that comes late still gets the message.
    void absenceAfterSleep()
    {
        writeAbsenceFile();
        Program p(false);
        p.clock.date = Today.addDays(-10);
        QVERIFY(p.start());
        QVERIFY(p.notifications.sent.isEmpty());
        QCOMPARE(readLastPass(lastPassPath()), Today.addDays(-10));

        p.clock.date = Today.addDays(-2);
        p.dayWatch()->check();
        QVERIFY(p.notifications.sent.isEmpty()); // neither a tray nor a service yet
        p.trayKind = TrayPresence::Kind::XEmbed;
        QTRY_VERIFY(p.tray.isSetUp());
        QCOMPARE(sentMessages(p.notifications),
                 QStringList({"title: Pendant votre absence",
                              "tray: Le 05/03, c'était l'anniversaire de Marie pour ses 36 ans\n"
                              "Le 07/03 : Dentiste à 14 h"}));
        QCOMPARE(readLastPass(lastPassPath()), Today.addDays(-2));
        // Another pass that day, then the next day: today's lines only.
        p.principal.refreshLists();
        p.clock.date = Today.addDays(-1);
        p.dayWatch()->check();
        QCOMPARE(sentMessages(p.notifications).mid(2),
                 QStringList{"tray: C'est l'anniversaire Paul aujourd'hui !"});
    }

    // A pass during the start-up display, before the tray icon exists, announces nothing twice.
    void notificationDuringTheWait()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        Program p;
        QTimer::singleShot(200, &p.principal, [&] { p.principal.refreshLists(); });
        QVERIFY(p.start());
        QCOMPARE(p.notifications.sent.size(), 1);
        QVERIFY(p.notifications.sent.first().tray);
    }
};

QTEST_MAIN(TestPrincipalDays)
#include "tst_principaldays.moc"
