// SPDX-License-Identifier: GPL-3.0-or-later
// The advance notice of the running program, "Kelbo : à venir": told on the days a lead before a
// date, once for each date and lead whatever the passes and starts, only once it has been shown,
// and nothing at all while the option is off; a notice missed while away told with the absence.

#include "data/advancesetting.h"
#include "data/advancetold.h"
#include "data/lastpass.h"
#include "files/paths.h"
#include "tst_principalsupport.h"

namespace
{
const QString Upcoming = QStringLiteral("title: Kelbo : à venir");

// From 12 March: Paul tomorrow, Marie and the dentist in a week; Léa in a week from 13 March.
// Start-up delay 0: the start-up display ends at once.
void writeWeekFile()
{
    writeFile(dataFilePath(),
              dataFile({"19|03|1970|Marie", "13|03|0|Paul", "20|03|1990|Léa"},
                       {"19|03|2026|Dentiste"}, QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n")));
}

void turnOn(const QList<int> &days)
{
    QVERIFY(writeAdvanceSetting(advanceSettingPath(), {true, days}).ok);
}
} // namespace

class TestPrincipalAdvance : public QObject
{
    Q_OBJECT

private slots:
    void init() { removeKelboFolder(); }

    void told_data()
    {
        QTest::addColumn<QByteArray>("setting"); // the setting's file, none when empty
        QTest::addColumn<bool>("service");
        // Each run of Kelbo, on its day; each makes more passes after its start.
        QTest::addColumn<QList<QDate>>("starts");
        // What each run sends, each message after the number of its run.
        QTest::addColumn<QStringList>("sent");

        const QByteArray week = advanceSettingBytes({true, {7, 1}});
        const QString today = QStringLiteral("Dans 1 jours, on fetera l'anniversaire de Paul\n"
                                             "Dans 7 jours, on fetera les 56 ans de Marie\n"
                                             "Plus que 7 jours pour : Dentiste");
        const QString tomorrow = QStringLiteral("Dans 7 jours, on fetera les 36 ans de Léa");
        QTest::newRow("no setting: nothing")
            << QByteArray() << false << QList<QDate>{Today} << QStringList{};
        QTest::newRow("off: nothing")
            << advanceSettingBytes({false, {7, 1}}) << true << QList<QDate>{Today} << QStringList{};
        QTest::newRow("a week before and the day before, two starts the same day")
            << week << false << QList<QDate>{Today, Today}
            << QStringList{"1 " + Upcoming, "1 tray: " + today};
        QTest::newRow("a notification service: the candle")
            << week << true << QList<QDate>{Today}
            << QStringList{"1 " + Upcoming, "1 bus candle1: " + today};
        // Today's lines come first, in their own message.
        QTest::newRow("the next day, the next date")
            << week << true << QList<QDate>{Today, Today.addDays(1)}
            << QStringList{"1 " + Upcoming, "1 bus candle1: " + today,
                           "2 bus candle1: C'est l'anniversaire Paul aujourd'hui !",
                           "2 " + Upcoming, "2 bus candle1: " + tomorrow};
        QTest::newRow("one lead")
            << advanceSettingBytes({true, {1}}) << true << QList<QDate>{Today}
            << QStringList{"1 " + Upcoming,
                           "1 bus candle1: Dans 1 jours, on fetera l'anniversaire de Paul"};
    }

    // Each start, and each pass, tells what has not been told yet for its day, then records it.
    void told()
    {
        QFETCH(QByteArray, setting);
        QFETCH(bool, service);
        QFETCH(QList<QDate>, starts);
        QFETCH(QStringList, sent);
        writeWeekFile();
        if (!setting.isEmpty())
            writeFile(advanceSettingPath(), setting);
        const QByteArray data = readAll(dataFilePath());
        QStringList all;
        for (qsizetype i = 0; i < starts.size(); ++i) {
            Program p;
            p.notifications.service = service;
            p.clock.date = starts.at(i);
            QVERIFY(p.start());
            // More passes that day: a click on the icon, a second start.
            p.principal.refreshLists();
            p.principal.activate();
            for (const QString &message : sentMessages(p.notifications))
                all.append(QString::number(i + 1) + u' ' + message);
        }
        QCOMPARE(all, sent);
        QCOMPARE(readAll(dataFilePath()), data);
        // Without the option no file of its own appears.
        if (sent.isEmpty())
            QVERIFY(!QFileInfo::exists(advanceToldPath()));
    }

    // Appointments alone come with the gift box.
    void appointmentsOnly()
    {
        writeFile(dataFilePath(),
                  dataFile({}, {"19|03|2026|Dentiste"}, QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n")));
        turnOn({7});
        Program p;
        p.notifications.service = true;
        QVERIFY(p.start());
        QCOMPARE(sentMessages(p.notifications),
                 (QStringList{Upcoming, "bus giftbox: Plus que 7 jours pour : Dentiste"}));
    }

    // A notice is told once it has been shown: one that could not be shown (no tray, no service
    // yet) is told when a tray comes, or at the next start; a later pass of a run that told it
    // does not tell it again.
    void waitsUntilItIsShown()
    {
        writeWeekFile();
        turnOn({7});
        {
            Program p(false);
            QVERIFY(p.start());
            p.principal.refreshLists();
            QVERIFY(p.notifications.sent.isEmpty());
        }
        QVERIFY(readAdvanceTold(advanceToldPath()).isEmpty());
        {
            Program p(false);
            QVERIFY(p.start());
            QVERIFY(p.notifications.sent.isEmpty());
            p.trayKind = TrayPresence::Kind::XEmbed;
            QTRY_VERIFY(p.tray.isSetUp());
            QCOMPARE(sentMessages(p.notifications).filter(u"Kelbo : à venir").size(), 1);
            p.principal.refreshLists();
            QCOMPARE(sentMessages(p.notifications).filter(u"Kelbo : à venir").size(), 1);
        }
        QCOMPARE(readAdvanceTold(advanceToldPath()), (QSet<AdvanceTold>{{QDate(2026, 3, 19), 7}}));
        Program p;
        QVERIFY(p.start());
        QVERIFY(p.notifications.sent.isEmpty());
    }

    // A state folder that cannot keep what was told (a file where it goes): the record goes to
    // the fallback in the cache location, and a second start that day tells nothing again; once
    // the state folder can take it, the fallback goes.
    void unusableStateFolder()
    {
        QTemporaryDir dir;
        const QString state = dir.filePath(QStringLiteral("state"));
        const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", stateHome); });
        QFile::remove(advanceToldFallbackPath());
        writeFile(state, "not a folder\n");
        writeWeekFile();
        turnOn({7});
        for (int start = 1; start <= 2; ++start) {
            Program p;
            QVERIFY(p.start());
            QTest::qWait(50); // the box about the state folder waits for the event loop
            QCOMPARE(sentMessages(p.notifications).filter(u"Kelbo : à venir").size(),
                     start == 1 ? 1 : 0);
        }
        QCOMPARE(readAdvanceTold(advanceToldFallbackPath()),
                 (QSet<AdvanceTold>{{QDate(2026, 3, 19), 7}}));

        QVERIFY(QFile::remove(state));
        Program p;
        p.clock.date = Today.addDays(1);
        QVERIFY(p.start());
        QCOMPARE(sentMessages(p.notifications).filter(u"Kelbo : à venir").size(), 1);
        QCOMPARE(readAdvanceTold(advanceToldPath()),
                 (QSet<AdvanceTold>{{QDate(2026, 3, 19), 7}, {QDate(2026, 3, 20), 7}}));
        QVERIFY(!QFileInfo::exists(advanceToldFallbackPath()));
    }

    // The setting is read at every pass: turned on while Kelbo runs (kelbo --advance, the
    // configuration window), the next pass tells; turned off, nothing more.
    void settingFollowedAtTheNextPass()
    {
        writeWeekFile();
        Program p;
        p.notifications.service = true;
        QVERIFY(p.start());
        QVERIFY(p.notifications.sent.isEmpty());
        turnOn({1});
        p.principal.refreshLists();
        QCOMPARE(
            sentMessages(p.notifications),
            (QStringList{Upcoming, "bus candle1: Dans 1 jours, on fetera l'anniversaire de Paul"}));
        QVERIFY(writeAdvanceSetting(advanceSettingPath(), {false, {7}}).ok);
        p.clock.date = Today.addDays(1);
        p.dayWatch()->check();
        QCOMPARE(p.notifications.sent.size(), 2);
    }

    // A notice that fell while the computer was off is told with the absence, while its date is
    // still to come; with the option off, the absence tells only the days missed.
    void missedWhileAway_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("on") << true
                            << QStringList{"title: Pendant votre absence",
                                           "bus candle1: Le 05/03, c'était l'anniversaire de "
                                           "Léa pour ses 36 ans\n"
                                           "Dans 3 jours, on fetera les 56 ans de Marie"};
        QTest::newRow("off") << false
                             << QStringList{"title: Pendant votre absence",
                                            "bus candle1: Le 05/03, c'était l'anniversaire de "
                                            "Léa pour ses 36 ans"};
    }

    void missedWhileAway()
    {
        QFETCH(bool, on);
        QFETCH(QStringList, sent);
        // Marie's week-before notice fell on 8 March; Léa's birthday on 5 March.
        writeFile(dataFilePath(), dataFile({"15|03|1970|Marie", "05|03|1990|Léa"}, {},
                                           QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n")));
        QVERIFY(recordLastPass(lastPassPath(), Today.addDays(-8)).ok);
        if (on)
            turnOn({7});
        Program p;
        p.notifications.service = true;
        QVERIFY(p.start());
        QCOMPARE(sentMessages(p.notifications), sent);
        QCOMPARE(readLastPass(lastPassPath()), Today);
    }
};

QTEST_MAIN(TestPrincipalAdvance)
#include "tst_principaladvance.moc"
