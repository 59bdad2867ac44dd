// SPDX-License-Identifier: GPL-3.0-or-later
// What fell while no pass ran: the missed lines for a day of the last pass and today, and the
// file that keeps the day of the last pass.

#include "data/lastpass.h"
#include "scan/missed.h"
#include "scan/scan.h"
#include "testsupport.h"

#include <QTemporaryDir>
#include <QTest>

namespace
{
// count records "date|<name> <i>" for i from 1 on, date being "day|month|year".
QStringList numbered(int count, const QString &date, const QString &name)
{
    QStringList records;
    for (int i = 1; i <= count; ++i)
        records.append(QStringLiteral("%1|%2 %3").arg(date, name).arg(i));
    return records;
}

// The same numbered names in the lines: `line` holds %1 where the name goes.
QStringList numberedLines(int count, const QString &line, const QString &name)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines.append(line.arg(QStringLiteral("%1 %2").arg(name).arg(i)));
    return lines;
}

// Sets an environment variable, or removes it when value is null, and puts the old value back
// when it goes out of scope.
class Environment
{
public:
    Environment(const char *name, const QByteArray &value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~Environment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

mode_t modeOf(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}
} // namespace

class TestMissed : public QObject
{
    Q_OBJECT

private slots:
    void missedLines_data()
    {
        QTest::addColumn<QDate>("lastPass");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("birthday");
        const QStringList none;
        const QDate march12(2026, 3, 12);
        // Around the days of a week away: the day of the last pass, the days missed, today.
        const QStringList week{"04|03|1980|Vu avant", "05|03|1990|Marie", "11|03| 0 |Paul",
                               "07|03|1985|Jean", "12|03|1970|Du jour"};
        const QStringList weekAppointments{
            "07|03|2026|Dentiste à 14 h", "09|03|2025|Passé",  "10|03|00|Marché",
            "06|03|2027|Futur",           "07|03|2026|Garage", "04|03|2026|Vu avant"};

        QTest::newRow("a first run: no last pass")
            << QDate() << march12 << week << weekAppointments << none << false;
        QTest::newRow("the next day: nothing missed")
            << march12.addDays(-1) << march12 << week << weekAppointments << none << false;
        QTest::newRow("a second start the same day")
            << march12 << march12 << week << weekAppointments << none << false;
        QTest::newRow("the clock went back")
            << QDate(2026, 3, 20) << march12 << QStringList{"15|03|1990|Entre"}
            << QStringList{"15|03|2026|Entre"} << none << false;
        QTest::newRow("off one day")
            << QDate(2026, 3, 10) << march12 << week << weekAppointments
            << QStringList{"Le 11/03, c'était l'anniversaire de Paul"} << true;
        // The days in order; on one day the birthdays, then the appointments in file order.
        QTest::newRow("off a week")
            << QDate(2026, 3, 4) << march12 << week << weekAppointments
            << QStringList{"Le 05/03, c'était l'anniversaire de Marie pour ses 36 ans",
                           "Le 07/03, c'était l'anniversaire de Jean pour ses 41 ans",
                           "Le 07/03 : Dentiste à 14 h",
                           "Le 07/03 : Garage",
                           "Le 10/03 : Marché",
                           "Le 11/03, c'était l'anniversaire de Paul"}
            << true;
        QTest::newRow("appointments only")
            << QDate(2026, 3, 4) << march12 << none << weekAppointments
            << QStringList{"Le 07/03 : Dentiste à 14 h", "Le 07/03 : Garage", "Le 10/03 : Marché"}
            << false;
        QTest::newRow("off 40 days: the last 31 days only")
            << march12.addDays(-40) << march12
            << QStringList{"08|02|1990|Trop loin", "09|02|1990|Juste", "01|02|1990|Le lendemain"}
            << QStringList{"08|02|2026|Trop loin", "09|02|2026|Juste"}
            << QStringList{"Le 09/02, c'était l'anniversaire de Juste pour ses 36 ans",
                           "Le 09/02 : Juste"}
            << true;
        // The age is the one reached on the day missed, in the old year or the new.
        QTest::newRow("across a year end")
            << QDate(2026, 12, 27) << QDate(2027, 1, 3)
            << QStringList{"01|01|1990|Nouvel an", "30|12|1990|Hiver", "27|12|1990|Vu",
                           "03|01|1990|Du jour"}
            << QStringList{"31|12|2026|Réveillon", "31|12|2027|Trop tard", "02|01|2027|Voeux",
                           "02|01|2026|Vieux", "29|12| 0 |Chaque année"}
            << QStringList{"Le 29/12 : Chaque année",
                           "Le 30/12, c'était l'anniversaire de Hiver pour ses 36 ans",
                           "Le 31/12 : Réveillon",
                           "Le 01/01, c'était l'anniversaire de Nouvel an pour ses 37 ans",
                           "Le 02/01 : Voeux"}
            << true;
        // The pass announces 29 February on 1 March in a common year: that is the day missed.
        QTest::newRow("29 February in a common year, on 1 March")
            << QDate(2027, 2, 27) << QDate(2027, 3, 3)
            << QStringList{"01|03|2000|Mars", "29|02|2004|Bissextile"}
            << QStringList{"29|02|2027|Rendu"}
            << QStringList{"Le 01/03, c'était l'anniversaire de Mars pour ses 27 ans",
                           "Le 01/03, c'était l'anniversaire de Bissextile pour ses 23 ans",
                           "Le 01/03 : Rendu"}
            << true;
        QTest::newRow("29 February in a leap year")
            << QDate(2028, 2, 27) << QDate(2028, 3, 2)
            << QStringList{"01|03|2000|Mars", "29|02|2004|Bissextile"} << none
            << QStringList{"Le 29/02, c'était l'anniversaire de Bissextile pour ses 24 ans",
                           "Le 01/03, c'était l'anniversaire de Mars pour ses 28 ans"}
            << true;
        // 1 March is today: the pass itself announces the birthday of 29 February.
        QTest::newRow("29 February in a common year, back on 1 March")
            << QDate(2027, 2, 27) << QDate(2027, 3, 1) << QStringList{"29|02|2004|Bissextile"}
            << none << none << false;
        QTest::newRow("names as typed")
            << QDate(2026, 3, 4) << march12 << QStringList{"05|03| 0 |<b>Zoé</b> & Cie"}
            << QStringList{"06|03| 0 |Réunion, salle 2"}
            << QStringList{"Le 05/03, c'était l'anniversaire de <b>Zoé</b> & Cie",
                           "Le 06/03 : Réunion, salle 2"}
            << true;
        QTest::newRow("records that name no date are skipped")
            << QDate(2026, 3, 4) << march12 << QStringList{"xx|03|1990|Rien", "05|13|1990|Rien"}
            << QStringList{"05|03|deux mille|Rien", "05|03|2026|Lu"} << QStringList{"Le 05/03 : Lu"}
            << false;

        // At most MaxListLines lines, the first in the order of the days, then how many more.
        const QString born =
            QStringLiteral("Le 10/03, c'était l'anniversaire de %1 pour ses 36 ans");
        const QString meeting = QStringLiteral("Le 05/03 : %1");
        QTest::newRow("beyond the bound, in the order of the days")
            << QDate(2026, 3, 1) << march12 << numbered(300, "10|03|1990", "Ami")
            << numbered(300, "05|03|2026", "RDV")
            << numberedLines(300, meeting, "RDV") + numberedLines(200, born, "Ami") +
                   QStringList{"… et 100 autres"}
            << true;
        QTest::newRow("one day beyond the bound")
            << QDate(2026, 3, 1) << march12 << numbered(3, "10|03|1990", "Ami")
            << numbered(600, "05|03|2026", "RDV")
            << numberedLines(500, meeting, "RDV") + QStringList{"… et 103 autres"} << true;
    }

    void missedLines()
    {
        QFETCH(QDate, lastPass);
        QFETCH(QDate, today);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, lines);
        QFETCH(bool, birthday);
        const MissedDays missed = missedDays(dataFile(birthdays, appointments), today, lastPass);
        QCOMPARE(missed.lines, lines);
        QCOMPARE(missed.birthday, birthday);
    }

    // With advance notices on, a date still to come whose notice fell on a missed day is told,
    // worded as the lists word it from today; not when today's own notice or today's lines tell
    // it, nor when its notice fell on the day of the last pass or later.
    void missedNotices_data()
    {
        QTest::addColumn<QDate>("lastPass");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<int>>("leads");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("birthday");
        const QStringList none;
        const QDate march4(2026, 3, 4);
        // Seen from 12 March: Marie in 3 days (her week-before notice fell on 8 March), Paul in 7
        // and Jean in 1 (today's own notices), Léa in 13 (her notice is still to come), Vu on 11
        // March (missed itself), the Dentist in 2 (notice on 7 March).
        const QStringList birthdays{"15|03|1970|Marie", "19|03|1990|Paul", "13|03| 0 |Jean",
                                    "25|03|1990|Léa", "11|03|1990|Vu"};
        const QStringList appointments{"14|03|2026|Dentiste", "14|03|2027|L'an prochain"};
        QTest::newRow("off a week, notices off")
            << march4 << Today << QList<int>{} << birthdays << appointments
            << QStringList{"Le 11/03, c'était l'anniversaire de Vu pour ses 36 ans"} << true;
        QTest::newRow("off a week, a week before and the day before")
            << march4 << Today << QList<int>{7, 1} << birthdays << appointments
            << QStringList{"Le 11/03, c'était l'anniversaire de Vu pour ses 36 ans",
                           "Plus que 2 jours pour : Dentiste",
                           "Dans 3 jours, on fetera les 56 ans de Marie"}
            << true;
        QTest::newRow("two notices missed for one date: one line")
            << march4 << Today << QList<int>{7, 5} << QStringList{"15|03|1970|Marie"} << none
            << QStringList{"Dans 3 jours, on fetera les 56 ans de Marie"} << true;
        QTest::newRow("appointments only")
            << march4 << Today << QList<int>{7} << none << appointments
            << QStringList{"Plus que 2 jours pour : Dentiste"} << false;
        // Marie's notice fell on 8 March, the day of the last pass: that pass told it.
        QTest::newRow("the notice fell on the day of the last pass")
            << QDate(2026, 3, 8) << Today << QList<int>{7} << QStringList{"15|03|1970|Marie"}
            << none << none << false;
        QTest::newRow("the notice fell the day after the last pass")
            << QDate(2026, 3, 7) << Today << QList<int>{7} << QStringList{"15|03|1970|Marie"}
            << none << QStringList{"Dans 3 jours, on fetera les 56 ans de Marie"} << true;
        QTest::newRow("yesterday's pass: nothing missed")
            << Today.addDays(-1) << Today << QList<int>{7, 1} << birthdays << appointments << none
            << false;
        QTest::newRow("a first run: nothing")
            << QDate() << Today << QList<int>{7, 1} << birthdays << appointments << none << false;
        // Off from 20 to 28 December: the week-before notice of 2 January fell on 26 December.
        QTest::newRow("across a year end")
            << QDate(2026, 12, 20) << QDate(2026, 12, 29) << QList<int>{7}
            << QStringList{"02|01|1990|Nouvel an"}
            << QStringList{"02|01|2027|Voeux", "02|01|2026|Vieux"}
            << QStringList{"Dans 4 jours, on fetera les 37 ans de Nouvel an",
                           "Plus que 4 jours pour : Voeux"}
            << true;
    }

    void missedNotices()
    {
        QFETCH(QDate, lastPass);
        QFETCH(QList<int>, leads);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, lines);
        QFETCH(bool, birthday);
        QFETCH(QDate, today);
        const MissedDays missed =
            missedDays(dataFile(birthdays, appointments), today, lastPass, leads);
        QCOMPARE(missed.lines, lines);
        QCOMPARE(missed.birthday, birthday);
    }

    void lastPassPath_data()
    {
        QTest::addColumn<QByteArray>("stateHome"); // null: not set
        QTest::addColumn<QString>("path");
        const QString home = QDir::homePath();
        QTest::newRow("XDG_STATE_HOME") << QByteArray("/srv/state") << "/srv/state/kelbo/last-pass";
        QTest::newRow("not set") << QByteArray() << home + "/.local/state/kelbo/last-pass";
        QTest::newRow("empty") << QByteArray("") << home + "/.local/state/kelbo/last-pass";
        QTest::newRow("relative, ignored")
            << QByteArray("state") << home + "/.local/state/kelbo/last-pass";
    }

    void lastPassPath()
    {
        QFETCH(QByteArray, stateHome);
        QFETCH(QString, path);
        const Environment environment("XDG_STATE_HOME", stateHome);
        QCOMPARE(::lastPassPath(), path);
    }

    // The day goes in whole, private, in a private folder made for it, and comes back; a new day
    // replaces it.
    void recordAndRead()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const Environment environment("XDG_STATE_HOME", QFile::encodeName(dir.path()));
        const QString path = ::lastPassPath();
        QCOMPARE(readLastPass(path), QDate());
        const Umask umask(0);
        QVERIFY(recordLastPass(path, Today).ok);
        QCOMPARE(contents(path), QByteArray("2026-03-12\n"));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(dir.filePath("kelbo")), mode_t(0700));
        QCOMPARE(readLastPass(path), Today);
        QVERIFY(recordLastPass(path, QDate(2027, 1, 3)).ok);
        QCOMPARE(readLastPass(path), QDate(2027, 1, 3));
        QCOMPARE(QDir(dir.filePath("kelbo")).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"last-pass"});
    }

    // A file that holds no day counts as none: the next pass tells nothing and writes the day anew.
    void unreadableLastPass_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray("");
        QTest::newRow("words") << QByteArray("hier\n");
        QTest::newRow("no such day") << QByteArray("2026-02-30\n");
        QTest::newRow("cut short") << QByteArray("2026-03-");
        QTest::newRow("too long for a day") << QByteArray(100, '1');
    }

    void unreadableLastPass()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("kelbo/last-pass");
        writeFile(path, bytes);
        QCOMPARE(readLastPass(path), QDate());
        QVERIFY(recordLastPass(path, Today).ok);
        QCOMPARE(readLastPass(path), Today);
    }

    // A folder where the file goes: nothing read, and the write fails with a reason, leaving the
    // folder as it was.
    void folderInThePlace()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("kelbo/last-pass");
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(readLastPass(path), QDate());
        const Outcome<> written = recordLastPass(path, Today);
        QVERIFY(!written.ok);
        QVERIFY(!written.error.isEmpty());
        QVERIFY(QFileInfo(path).isDir());
    }
};

QTEST_GUILESS_MAIN(TestMissed)
#include "tst_missed.moc"
