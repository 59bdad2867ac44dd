// SPDX-License-Identifier: GPL-3.0-or-later
// Advance notices: which dates a notice tells for a day and its leads, checked against dates
// worked out here with QDate alone; the setting's leads as typed, its file, and the file of what
// has been told.

#include "data/advancesetting.h"
#include "data/advancetold.h"
#include "data/lastpass.h"
#include "files/paths.h"
#include "scan/advance.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{
// Where a record "day|month|year|name" of the given kind falls next, as a calendar says it with
// no help from the code under test: 29 February of a common year on 1 March; a birthday or an
// appointment without a year this year or, once this year's is past, the next; an appointment
// with a year in that year only. An invalid date when it does not fall from today on.
QDate oracleDate(bool birthday, int day, int month, int year, const QDate &today)
{
    const auto inYear = [&](int y) {
        if (month == 2 && day == 29 && !QDate::isLeapYear(y))
            return QDate(y, 3, 1);
        return QDate(y, month, day);
    };
    if (birthday || year == 0) {
        const QDate thisYear = inYear(today.year());
        return thisYear >= today ? thisYear : inYear(today.year() + 1);
    }
    const QDate date = inYear(year);
    return date >= today ? date : QDate();
}

struct OracleNotice {
    QStringList lines;
    QList<int> leads;
    bool birthday = false;
};

// The notice of today for leads, line by line as the lists word it: the nearest date first, on
// one date the birthdays, then the appointments, each in the order given. A birthday tells the age
// reached when its year of birth is from 1 to this year.
OracleNotice oracleNotice(const QDate &today, const QList<int> &leads, const QStringList &birthdays,
                          const QStringList &appointments)
{
    QList<int> days = leads;
    std::sort(days.begin(), days.end());
    OracleNotice notice;
    for (const int days : std::as_const(days)) {
        const QDate target = today.addDays(days);
        bool found = false;
        for (const bool birthday : {true, false}) {
            for (const QString &record : birthday ? birthdays : appointments) {
                const QStringList f = record.split(u'|');
                const int year = f.at(2).trimmed().toInt();
                if (oracleDate(birthday, f.at(0).toInt(), f.at(1).toInt(), year, today) != target)
                    continue;
                found = true;
                const QString in = QStringLiteral("Dans %1 jours, on fetera ").arg(days);
                if (!birthday)
                    notice.lines.append(
                        QStringLiteral("Plus que %1 jours pour : %2").arg(days).arg(f.at(3)));
                else if (year >= 1 && year <= today.year())
                    notice.lines.append(
                        in +
                        QStringLiteral("les %1 ans de %2").arg(target.year() - year).arg(f.at(3)));
                else
                    notice.lines.append(in + QStringLiteral("l'anniversaire de ") + f.at(3));
                notice.birthday = notice.birthday || birthday;
            }
        }
        if (found)
            notice.leads.append(days);
    }
    return notice;
}

// The same line for count records named "<name> 1" to "<name> <count>".
QStringList numbered(int count, const QString &record)
{
    QStringList records;
    for (int i = 1; i <= count; ++i)
        records.append(record.arg(i));
    return records;
}
} // namespace

class TestAdvance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_home.isValid());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath("config")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(m_home.filePath("state")));
    }

    // The table: a day, the leads, the file's records; what the notice tells is worked out by
    // oracleNotice.
    void notice_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<int>>("leads");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<int>("count"); // how many lines the oracle must find: the row's point

        const QDate march12(2026, 3, 12);
        const QStringList week{"19|03|1970|Marie", "13|03| 0 |Paul",   "12|03|1980|Du jour",
                               "20|03|1990|Huit",  "18|03|1990|Six",   "05|03|1990|Passé",
                               "19|03|2001|Léo",   "13|03|2025|Paul 2"};
        const QStringList weekAppointments{"19|03|2026|Dentiste",     "13|03|00|Marché",
                                           "19|03|2025|L'an dernier", "19|03|2027|L'an prochain",
                                           "12|03|2026|Aujourd'hui",  "05|03|2026|Passé"};
        QTest::newRow("a week before and the day before")
            << march12 << QList<int>{7, 1} << week << weekAppointments << 6;
        QTest::newRow("the leads in any order")
            << march12 << QList<int>{1, 7} << week << weekAppointments << 6;
        QTest::newRow("one lead") << march12 << QList<int>{7} << week << weekAppointments << 3;
        QTest::newRow("three leads")
            << march12 << QList<int>{7, 6, 1} << week << weekAppointments << 7;
        QTest::newRow("no lead: nothing")
            << march12 << QList<int>{} << week << weekAppointments << 0;
        QTest::newRow("a lead that finds nothing")
            << march12 << QList<int>{3} << week << weekAppointments << 0;
        // "Passé" fell on 5 March: its next occurrence is next year's, far beyond any lead.
        QTest::newRow("a dated appointment past")
            << march12 << QList<int>{7} << QStringList{}
            << QStringList{"05|03|2026|Passé", "19|03|2025|L'an dernier", "19|03|2026|Lu"} << 1;
        QTest::newRow("a yearly appointment")
            << QDate(2031, 6, 1) << QList<int>{7} << QStringList{}
            << QStringList{"08|06|0|Fête", "08|06|2026|Ancien"} << 1;

        // 29 February in a common year is 1 March, as in the lists; in a leap year, itself.
        const QStringList leap{"29|02|2004|Bissextile", "01|03|2000|Mars", "28|02|1990|Veille"};
        QTest::newRow("29 February in a common year, a week before 1 March")
            << QDate(2027, 2, 22) << QList<int>{7} << leap << QStringList{"29|02|0|Rendu"} << 3;
        QTest::newRow("29 February in a common year, the day before 1 March")
            << QDate(2027, 2, 28) << QList<int>{1} << leap << QStringList{} << 2;
        QTest::newRow("29 February in a leap year") << QDate(2028, 2, 22) << QList<int>{7, 6}
                                                    << leap << QStringList{"29|02|2028|Rendu"} << 3;
        QTest::newRow("a lead of 30 onto 29 February")
            << QDate(2028, 1, 30) << QList<int>{30} << leap << QStringList{} << 1;

        // A lead that falls before 1 January is told in December, with next year's age.
        const QStringList january{"03|01|1990|Nouvel an", "28|12|1990|Hiver",
                                  "04|01|1990|Trop tard", "19|01|1990|Loin"};
        const QStringList januaryAppointments{"03|01|2027|Voeux", "03|01|2026|Vieux",
                                              "03|01|0|Chaque année", "19|01|2027|Galette"};
        QTest::newRow("year end: a week before and the day before")
            << QDate(2026, 12, 27) << QList<int>{7, 1} << january << januaryAppointments << 4;
        QTest::newRow("year end: the day before 1 January")
            << QDate(2026, 12, 31) << QList<int>{1} << QStringList{"01|01|2000|Premier"}
            << QStringList{"01|01|2027|Réveillon", "01|01|2026|Vieux"} << 2;
        QTest::newRow("a lead longer than the days left in the year")
            << QDate(2026, 12, 20) << QList<int>{30, 14} << january << januaryAppointments << 5;
        // A year of birth after this year is a slip: the line names no age, even in December for
        // a birthday in January of that year.
        QTest::newRow("a year of birth after this year")
            << QDate(2026, 12, 27) << QList<int>{7}
            << QStringList{"03|01|2027|Demain", "03|01|2030|Plus tard"} << QStringList{} << 2;
        QTest::newRow("a lead of 30 in a leap year's end")
            << QDate(2028, 12, 31) << QList<int>{30} << QStringList{"30|01|2000|Janvier"}
            << QStringList{"30|01|2029|Galette"} << 2;
    }

    void notice()
    {
        QFETCH(QDate, today);
        QFETCH(QList<int>, leads);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(int, count);
        const OracleNotice expected = oracleNotice(today, leads, birthdays, appointments);
        QCOMPARE(expected.lines.size(), count);
        const AdvanceNotice notice = advanceNotice(dataFile(birthdays, appointments), today, leads);
        QCOMPARE(notice.lines, expected.lines);
        QCOMPARE(notice.leads, expected.leads);
        QCOMPARE(notice.birthday, expected.birthday);
    }

    // The lines as the issue words them, letter for letter.
    void wording()
    {
        const AdvanceNotice notice = advanceNotice(
            dataFile({"19|03|1970|Marie", "19|03|0|Paul"}, {"19|03|2026|Dentiste"}), Today, {7});
        QCOMPARE(notice.lines, (QStringList{"Dans 7 jours, on fetera les 56 ans de Marie",
                                            "Dans 7 jours, on fetera l'anniversaire de Paul",
                                            "Plus que 7 jours pour : Dentiste"}));
    }

    // A file of many records: at most MaxListLines lines, the nearest date first, then how many
    // more there are.
    void bounded()
    {
        const QStringList birthdays = numbered(400, "19|03|1970|Ami %1");
        const QStringList appointments = numbered(300, "13|03|2026|RDV %1");
        const AdvanceNotice notice =
            advanceNotice(dataFile(birthdays, appointments), Today, {7, 1});
        QCOMPARE(notice.lines.size(), MaxListLines + 1);
        QCOMPARE(notice.lines.first(), QStringLiteral("Plus que 1 jours pour : RDV 1"));
        QCOMPARE(notice.lines.at(299), QStringLiteral("Plus que 1 jours pour : RDV 300"));
        QCOMPARE(notice.lines.at(300),
                 QStringLiteral("Dans 7 jours, on fetera les 56 ans de Ami 1"));
        QCOMPARE(notice.lines.at(499),
                 QStringLiteral("Dans 7 jours, on fetera les 56 ans de Ami 200"));
        QCOMPARE(notice.lines.last(), QStringLiteral("… et 200 autres"));
        QCOMPARE(notice.leads, (QList<int>{1, 7}));
    }

    // The leads as the window's field and kelbo --advance take them.
    void days_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("days"); // empty: refused
        const QList<int> refused;
        QTest::newRow("the default") << "7, 1" << QList<int>{7, 1};
        QTest::newRow("no blank") << "7,1" << QList<int>{7, 1};
        QTest::newRow("blanks around") << "  7 ,  1 " << QList<int>{7, 1};
        QTest::newRow("blanks only") << "30 14\t1" << QList<int>{30, 14, 1};
        QTest::newRow("the largest first") << "1, 14, 7" << QList<int>{14, 7, 1};
        QTest::newRow("one") << "3" << QList<int>{3};
        QTest::newRow("a leading zero") << "07" << QList<int>{7};
        QTest::newRow("twice the same") << "7, 7" << QList<int>{7};
        QTest::newRow("the bounds") << "1, 30" << QList<int>{30, 1};
        QTest::newRow("0") << "0" << refused;
        QTest::newRow("31") << "31" << refused;
        QTest::newRow("7, 31") << "7, 31" << refused;
        QTest::newRow("abc") << "abc" << refused;
        QTest::newRow("7a") << "7a" << refused;
        QTest::newRow("four numbers") << "14, 7, 3, 1" << refused;
        QTest::newRow("four numbers, one twice") << "7, 7, 3, 1" << refused;
        QTest::newRow("empty") << "" << refused;
        QTest::newRow("blank") << "  " << refused;
        QTest::newRow("an empty item") << "7,,1" << refused;
        QTest::newRow("a comma at the end") << "7," << refused;
        QTest::newRow("negative") << "-1" << refused;
        QTest::newRow("a sign") << "+7" << refused;
        QTest::newRow("a decimal") << "7.5" << refused;
        QTest::newRow("semicolons") << "7;1" << refused;
        QTest::newRow("too many digits") << "0000007" << refused;
        QTest::newRow("arabic-indic digits") << "\u0667" << refused;
    }

    void days()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, days);
        const std::optional<QList<int>> parsed = parseAdvanceDays(text);
        QCOMPARE(parsed.has_value(), !days.isEmpty());
        if (parsed) {
            QCOMPARE(*parsed, days);
            // Shown as typed back, they read the same.
            QCOMPARE(parseAdvanceDays(advanceDaysText(*parsed)), parsed);
        }
    }

    // The setting's own file beside the data file: written private, read back; without it the
    // notices are off with the default leads ready.
    void settingFile()
    {
        const QString path = advanceSettingPath();
        QCOMPARE(path, QDir(kelboFolder()).filePath("kelbo-advance.ini"));
        QFile::remove(path);
        AdvanceSettingFile read = readAdvanceSetting(path);
        QVERIFY(read.ok);
        QCOMPARE(read.setting, AdvanceSetting());
        QVERIFY(!read.setting.enabled);
        QCOMPARE(read.setting.days, (QList<int>{7, 1}));
        QVERIFY(read.setting.leads().isEmpty());

        const Umask umask(0);
        for (const AdvanceSetting &setting :
             {AdvanceSetting{true, {14, 2}}, AdvanceSetting{false, {30}},
              AdvanceSetting{true, {7, 1}}}) {
            QVERIFY(writeAdvanceSetting(path, setting).ok);
            read = readAdvanceSetting(path);
            QVERIFY(read.ok);
            QCOMPARE(read.setting, setting);
            QCOMPARE(read.setting.leads(), setting.enabled ? setting.days : QList<int>());
        }
        QFileInfo info(path);
        QCOMPARE(int(info.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)),
                 0);
        QVERIFY(contents(path).contains("[advance]\nenabled=true\ndays=7,1\n"));
        QCOMPARE(QDir(kelboFolder()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"kelbo-advance.ini"});
    }

    // A file written by hand: comments and unknown keys are skipped; leads nobody can be told by
    // leave the notices off, with the reason.
    void handWrittenSetting_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QList<int>>("days");
        QTest::newRow("comments and unknown keys")
            << QByteArray("# mine\n\n[advance]\ncolour=red\nenabled = true\n days = 3 \n") << true
            << true << QList<int>{3};
        QTest::newRow("no days: the default")
            << QByteArray("[advance]\nenabled=true\n") << true << true << QList<int>{7, 1};
        QTest::newRow("another section")
            << QByteArray("[other]\nenabled=true\ndays=3\n") << true << false << QList<int>{7, 1};
        QTest::newRow("not true") << QByteArray("[advance]\nenabled=yes please\ndays=3\n") << true
                                  << false << QList<int>{3};
        QTest::newRow("bad days") << QByteArray("[advance]\nenabled=true\ndays=99\n") << false
                                  << false << QList<int>{7, 1};
        QTest::newRow("CR LF") << QByteArray("[advance]\r\nenabled=true\r\ndays=2\r\n") << true
                               << true << QList<int>{2};
    }

    void handWrittenSetting()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ok);
        QFETCH(bool, enabled);
        QFETCH(QList<int>, days);
        const AdvanceSettingFile read = parseAdvanceSetting(bytes);
        QCOMPARE(read.ok, ok);
        QCOMPARE(read.setting.enabled, enabled);
        QCOMPARE(read.setting.days, days);
        QCOMPARE(read.error.isEmpty(), ok);
        if (!ok)
            QVERIFY2(read.error.contains(u"« 99 »"), qPrintable(read.error));
    }

    // What has been told goes beside the day of the last pass, private; a record adds to what
    // the file holds and forgets the dates gone by.
    void toldFile()
    {
        const QString path = advanceToldPath();
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(lastPassPath()).absolutePath());
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("advance-told"));
        QFile::remove(path);
        QVERIFY(readAdvanceTold(path).isEmpty());

        const Umask umask(0);
        QVERIFY(
            recordAdvanceTold(path, {{QDate(2026, 3, 19), 7}, {QDate(2026, 3, 13), 1}}, Today).ok);
        QCOMPARE(contents(path), QByteArray("2026-03-13 1\n2026-03-19 7\n"));
        QFileInfo info(path);
        QCOMPARE(int(info.permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)),
                 0);
        // Another writer's line stays; the dates before the day of the record go.
        QVERIFY(recordAdvanceTold(path, {{QDate(2026, 3, 20), 7}}, QDate(2026, 3, 13)).ok);
        QCOMPARE(readAdvanceTold(path),
                 (QSet<AdvanceTold>{
                     {QDate(2026, 3, 13), 1}, {QDate(2026, 3, 19), 7}, {QDate(2026, 3, 20), 7}}));
        QVERIFY(recordAdvanceTold(path, {}, QDate(2026, 3, 19)).ok);
        QCOMPARE(contents(path), QByteArray("2026-03-19 7\n2026-03-20 7\n"));
        // Lines that name no notice are skipped.
        writeFile(path, "2026-03-19 7\nhier 7\n2026-02-30 1\n2026-03-21 x\n2026-03-22 0\n\n");
        QCOMPARE(readAdvanceTold(path), (QSet<AdvanceTold>{{QDate(2026, 3, 19), 7}}));
    }

private:
    QTemporaryDir m_home;
};

QTEST_GUILESS_MAIN(TestAdvance)
#include "tst_advance.moc"
