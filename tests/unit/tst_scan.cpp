// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/calendar.h"
#include "scan/listing.h"
#include "scan/scan.h"
#include "scan/statusbar.h"
#include "testsupport.h"

#include <QTest>

// Unit tests for the reminder scan, run with QtTest. Most slots build a file of birthday and
// appointment records with dataFile or fixture, call ScanReminders for a fixed today, and compare
// the lists, tooltip, flags, structured reminders, next-date summary and settings against the rows
// of a matching _data slot. The helpers in the anonymous namespace generate numbered records and
// their expected lines, so that list bounds can be checked with hundreds of entries. Other slots
// test FebruaryLength, DayOfYear, moreLinesLine, terminalText and formatListing directly. Cell is
// declared as a metatype so it can serve as a QTest column type.
Q_DECLARE_METATYPE(Cell)

namespace
{
// count records "date|<name> <i>" for i from first on, date being "day|month|year".
QStringList numbered(int count, const QString &date, const QString &name, int first = 1)
{
    // Builds records of the form "date|name i", for example numbered(2, "15|03|1970", "Ami") gives
    // "15|03|1970|Ami 1" and "15|03|1970|Ami 2". A count of zero or less gives an empty list,
    // because the loop never runs.
    QStringList records;
    for (int i = first; i < first + count; ++i)
        records.append(QStringLiteral("%1|%2 %3").arg(date, name).arg(i));
    return records;
}

// A reminder in one line: "kind|name|date|days|age", the age "-" when the line tells none.
QString describe(const Reminder &r)
{
    // Renders a reminder as one comparable string, for example "birthday|Marie|2026-03-15|3|56".
    // Any kind other than Birthday prints as "appointment", and an empty age prints "-" so that a
    // missing age differs from an age of 0.
    return QStringList{r.kind == Reminder::Kind::Birthday ? "birthday" : "appointment", r.name,
                       r.date.toString(Qt::ISODate), QString::number(r.days),
                       r.age ? QString::number(*r.age) : "-"}
        .join(u'|');
}

QStringList describe(const QList<Reminder> &reminders)
{
    // Keeps the reminders' order, so comparing against an expected list checks both content and
    // order.
    QStringList described;
    for (const Reminder &r : reminders)
        described.append(describe(r));
    return described;
}

// The same numbered names in the pass's lines: `line` holds %1 where the name goes.
QStringList numberedLines(int count, const QString &line, const QString &name, int first = 1)
{
    // Uses the same "name i" numbering as numbered, so with equal count, name and first each
    // expected line lines up with its record. For example, numberedLines(1, "Plus que 5 jours pour
    // : %1", "RDV") gives "Plus que 5 jours pour : RDV 1".
    QStringList lines;
    for (int i = first; i < first + count; ++i)
        lines.append(line.arg(QStringLiteral("%1 %2").arg(name).arg(i)));
    return lines;
}
} // namespace

// Each private slot is a test. A slot named X_data supplies the rows for slot X, which reads each
// column by name with QFETCH.
class TestScan : public QObject
{
    Q_OBJECT

private slots:
    void februaryLength_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("days");
        // Gregorian rule: 1900 is divisible by 100 but not by 400, so it has 28 days; 2000 is
        // divisible by 400, so it has 29.
        QTest::newRow("common") << 2026 << 28;
        QTest::newRow("leap") << 2028 << 29;
        QTest::newRow("century") << 1900 << 28;
        QTest::newRow("fourth century") << 2000 << 29;
    }

    void februaryLength()
    {
        QFETCH(int, year);
        QFETCH(int, days);
        QCOMPARE(FebruaryLength(year), days);
    }

    void dayOfYear_data()
    {
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("febDays");
        QTest::addColumn<int>("expected");
        QTest::newRow("1 January") << 1 << 1 << 28 << 1;
        QTest::newRow("31 December, common") << 12 << 31 << 28 << 365;
        QTest::newRow("31 December, leap") << 12 << 31 << 29 << 366;
        // 31 (January) + 28 (February) + 12 = 71.
        QTest::newRow("12 March, common") << 3 << 12 << 28 << 71;
        // A day past the month's end spills into the next month: 31 + 29 = 60, which is the day
        // number of 1 March when February has 28 days.
        QTest::newRow("29 February, common, is 1 March") << 2 << 29 << 28 << 60;
        // 31 + 28 + 31 + 31 = 121, the same day number as 1 May (31 + 28 + 31 + 30 + 1).
        QTest::newRow("31 April is 1 May") << 4 << 31 << 28 << 121;
        QTest::newRow("1 May") << 5 << 1 << 28 << 121;
    }

    void dayOfYear()
    {
        QFETCH(int, month);
        QFETCH(int, day);
        QFETCH(int, febDays);
        QFETCH(int, expected);
        QCOMPARE(DayOfYear(month, day, febDays), std::optional<int>(expected));
    }

    // Only the month is bounds-checked here: month 0 and month 13 both give no day number.
    void dayOfYearHasNoThirteenthMonth()
    {
        QCOMPARE(DayOfYear(0, 1, 28), std::nullopt);
        QCOMPARE(DayOfYear(13, 1, 28), std::nullopt);
    }

    // Records read "day|month|year|name", and a year written " 0 ", "00" or "0" stands for no
    // year. By the rows below, list1 holds birthdays ahead, list2 birthdays of today, list3
    // appointments, and trayTip reads "Aucun RDV" when no appointment qualifies.
    void pass_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<QStringList>("list2");
        QTest::addColumn<QStringList>("list3");
        QTest::addColumn<QString>("trayTip");

        // A fixed today keeps ages stable: with this date, a record born in 1970 gives 2026 − 1970
        // = 56.
        const QDate march12(2026, 3, 12);
        const QStringList none;

        QTest::newRow("birthday in 3 days with a year")
            << march12 << QStringList{"15|03|1970|Marie"} << none
            << QStringList{"Dans 3 jours, on fetera les 56 ans de Marie"} << none << none
            << "Aucun RDV";
        QTest::newRow("birthday in 3 days without a year")
            << march12 << QStringList{"15|03| 0 |Marie"} << none
            << QStringList{"Dans 3 jours, on fetera l'anniversaire de Marie"} << none << none
            << "Aucun RDV";
        // The wording always says "jours", even for a single day.
        QTest::newRow("tomorrow keeps the plural")
            << march12 << QStringList{"13|3|2000|Léo"} << none
            << QStringList{"Dans 1 jours, on fetera les 26 ans de Léo"} << none << none
            << "Aucun RDV";
        QTest::newRow("birthday today with a year")
            << march12 << QStringList{"12|03|1970|Marie"} << none << none
            << QStringList{"C'est l'anniversaire de Marie pour ses 56 ans"} << none << "Aucun RDV";
        QTest::newRow("birthday today without a year")
            << march12 << QStringList{"12|03|00|Marie"} << none << none
            << QStringList{"C'est l'anniversaire Marie aujourd'hui !"} << none << "Aucun RDV";
        QTest::newRow("two birthdays today, in file order")
            << march12 << QStringList{"12|03|1970|Marie", "12|3| 0 |Paul"} << none << none
            << QStringList{"C'est l'anniversaire de Marie pour ses 56 ans",
                           "C'est l'anniversaire Paul aujourd'hui !"}
            << none << "Aucun RDV";
        // 12 March + 14 days = 26 March, which is kept; 27 March is 15 days ahead and is dropped,
        // so the default window is 14 days.
        QTest::newRow("14 days ahead is listed, 15 is not")
            << march12 << QStringList{"26|03|1970|Quatorze", "27|03|1970|Quinze"} << none
            << QStringList{"Dans 14 jours, on fetera les 56 ans de Quatorze"} << none << none
            << "Aucun RDV";
        // A birthday that has already passed this year would fall 364 days ahead, beyond the
        // window, so it is not listed.
        QTest::newRow("yesterday waits for next year")
            << march12 << QStringList{"11|03|1970|Hier"} << none << none << none << none
            << "Aucun RDV";
        QTest::newRow("1 March seen on 28 February, common year")
            << QDate(2026, 2, 28) << QStringList{"01|03|1970|Mars"} << none
            << QStringList{"Dans 1 jours, on fetera les 56 ans de Mars"} << none << none
            << "Aucun RDV";
        // In 2028, 29 February sits between 28 February and 1 March, so the gap is 2 days, and the
        // age is 2028 − 1970 = 58.
        QTest::newRow("1 March seen on 28 February, leap year")
            << QDate(2028, 2, 28) << QStringList{"01|03|1970|Mars"} << none
            << QStringList{"Dans 2 jours, on fetera les 58 ans de Mars"} << none << none
            << "Aucun RDV";
        // In a common year there is no 29 February, so the birthday falls on 1 March and is due
        // today. The age is 2026 − 2004 = 22.
        QTest::newRow("29 February falls on 1 March in a common year")
            << QDate(2026, 3, 1) << QStringList{"29|02|2004|Bissextile"} << none << none
            << QStringList{"C'est l'anniversaire de Bissextile pour ses 22 ans"} << none
            << "Aucun RDV";
        QTest::newRow("31 April counts as 1 May")
            << QDate(2026, 4, 30) << QStringList{"31|04|1990|Avril"} << none
            << QStringList{"Dans 1 jours, on fetera les 36 ans de Avril"} << none << none
            << "Aucun RDV";
        // From 28 December 2026 to 2 January 2027 is 5 days. The age uses the year the birthday
        // falls in: 2027 − 1990 = 37.
        QTest::newRow("year end: birthday in early January")
            << QDate(2026, 12, 28) << QStringList{"02|01|1990|Janvier"} << none
            << QStringList{"Dans 5 jours, on fetera les 37 ans de Janvier"} << none << none
            << "Aucun RDV";
        QTest::newRow("year end: 14 days over the new year, not 15")
            << QDate(2026, 12, 31) << QStringList{"14|01|2000|Quatorze", "15|01|2000|Quinze"}
            << none << QStringList{"Dans 14 jours, on fetera les 27 ans de Quatorze"} << none
            << none << "Aucun RDV";
        // 30 December 2028 is day 365 of a 366-day year, so 1 January is 366 − 365 + 1 = 2 days
        // ahead.
        QTest::newRow("year end: leap February counts in the old year")
            << QDate(2028, 12, 30) << QStringList{"01|01| 0 |An neuf"} << none
            << QStringList{"Dans 2 jours, on fetera l'anniversaire de An neuf"} << none << none
            << "Aucun RDV";

        // An appointment 8 days ahead (12 to 20 March) is listed, and it also becomes the tooltip.
        QTest::newRow("appointment ahead sets the tooltip")
            << march12 << none << QStringList{"20|03|2026|Dentiste"} << none << none
            << QStringList{"Plus que 8 jours pour : Dentiste"}
            << "Plus que 8 jours pour : Dentiste";
        // A dated appointment counts only in the current year, so both the 2025 and 2027 records
        // are dropped.
        QTest::newRow("appointment of another year is ignored")
            << march12 << none << QStringList{"20|03|2025|Passé", "20|03|2027|Futur"} << none
            << none << none << "Aucun RDV";
        QTest::newRow("appointment already past this year")
            << march12 << none << QStringList{"10|03|2026|Trop tard"} << none << none << none
            << "Aucun RDV";
        // With no year, the appointment is taken in the current year. The tooltip follows the last
        // qualifying appointment in file order (Loto), not the nearest one.
        QTest::newRow("appointment without a year comes back every year")
            << march12 << none << QStringList{"14|03| 0 |Marché", "15|03|00|Loto"} << none << none
            << QStringList{"Plus que 2 jours pour : Marché", "Plus que 3 jours pour : Loto"}
            << "Plus que 3 jours pour : Loto";
        // Across the new year, an appointment dated in the next January counts: 28 December 2026
        // to 3 January 2027 is 6 days.
        QTest::newRow("year end: appointment of next January")
            << QDate(2026, 12, 28) << none << QStringList{"03|01|2027|Voeux"} << none << none
            << QStringList{"Plus que 6 jours pour : Voeux"} << "Plus que 6 jours pour : Voeux";
        QTest::newRow("year end: appointment of January this year is past")
            << QDate(2026, 12, 28) << none << QStringList{"03|01|2026|Vieux"} << none << none
            << none << "Aucun RDV";
        // Premier is nearer in the file but Second comes later, so Second names the tooltip even
        // though it is listed second.
        QTest::newRow("the last future appointment names the tooltip")
            << march12 << none << QStringList{"20|03|2026|Premier", "14|03|2026|Second"} << none
            << none
            << QStringList{"Plus que 8 jours pour : Premier", "Plus que 2 jours pour : Second"}
            << "Plus que 2 jours pour : Second";
        // An appointment due today holds the tooltip against any appointment ahead that follows it
        // in the file.
        QTest::newRow("an appointment of today keeps the tooltip")
            << march12 << none
            << QStringList{"14|03|2026|Avant", "12|03|2026|Impôts", "20|03|2026|Après"} << none
            << none
            << QStringList{"Plus que 2 jours pour : Avant",
                           "Aujourd'hui dernier jour pour : Impôts",
                           "Plus que 8 jours pour : Après"}
            << "Aujourd'hui dernier jour pour : Impôts";
        // Between two appointments due today, the later one in the file wins.
        QTest::newRow("a later appointment of today replaces it")
            << march12 << none << QStringList{"12|03|2026|Un", "12|03|2026|Deux"} << none << none
            << QStringList{"Aujourd'hui dernier jour pour : Un",
                           "Aujourd'hui dernier jour pour : Deux"}
            << "Aujourd'hui dernier jour pour : Deux";
        // Names pass through as text and are never interpreted as markup.
        QTest::newRow("markup stays plain text")
            << march12 << QStringList{"13|03| 0 |<b>Zoé</b>"} << none
            << QStringList{"Dans 1 jours, on fetera l'anniversaire de <b>Zoé</b>"} << none << none
            << "Aucun RDV";
    }

    void pass()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, list1);
        QFETCH(QStringList, list2);
        QFETCH(QStringList, list3);
        QFETCH(QString, trayTip);

        const ScanResult result = ScanReminders(dataFile(birthdays, appointments), today);
        QCOMPARE(result.List1, list1);
        QCOMPARE(result.List2, list2);
        QCOMPARE(result.List3, list3);
        QCOMPARE(result.TrayTip, trayTip);
        // birthdayToday must agree with a non-empty list2.
        QCOMPARE(result.birthdayToday, !list2.isEmpty());
        // appointmentToday must agree with some list3 line worded for today.
        QCOMPARE(result.appointmentToday, list3.filter(QStringLiteral("Aujourd'hui")).size() > 0);
    }

    // The lists look from today to lookAhead days ahead; the tooltip keeps to the fortnight the
    // tray tells of, whatever the lists cover.
    void lookAhead_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("lookAhead");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<QStringList>("list3");
        QTest::addColumn<QString>("trayTip");
        const QDate march12(2026, 3, 12);
        const QStringList none;

        // With a window of 1, only tomorrow is listed, and today's appointment is still listed and
        // named in the tooltip.
        QTest::newRow("1 day: tomorrow, not the day after")
            << march12 << 1 << QStringList{"13|03|1970|Demain", "14|03|1970|Après"}
            << QStringList{"12|03|2026|Impôts", "14|03|2026|Loin"}
            << QStringList{"Dans 1 jours, on fetera les 56 ans de Demain"}
            << QStringList{"Aujourd'hui dernier jour pour : Impôts"}
            << "Aujourd'hui dernier jour pour : Impôts";
        // 12 March to 11 April is 19 + 11 = 30 days, so it is kept; 12 April is 31 days and is
        // dropped.
        QTest::newRow("30 days: the 30th, not the 31st")
            << march12 << 30 << QStringList{"11|04|1970|Trente", "12|04|1970|Trente et un"} << none
            << QStringList{"Dans 30 jours, on fetera les 56 ans de Trente"} << none << "Aucun RDV";
        // 1 April is 19 + 1 = 20 days ahead, so it is listed, but the tooltip only considers the
        // 14-day window, which leaves Proche.
        QTest::newRow("an appointment beyond the fortnight is listed, not in the tooltip")
            << march12 << 30 << none << QStringList{"20|03|2026|Proche", "01|04|2026|Loin"} << none
            << QStringList{"Plus que 8 jours pour : Proche", "Plus que 20 jours pour : Loin"}
            << "Plus que 8 jours pour : Proche";
        // 1 May is 19 + 30 + 1 = 50 days ahead: listed, but no tooltip.
        QTest::newRow("only beyond the fortnight: no tooltip")
            << march12 << 60 << none << QStringList{"01|05|2026|Mai"} << none
            << QStringList{"Plus que 50 jours pour : Mai"} << "Aucun RDV";
        // 11 March 2027 is 365 − 1 = 364 days ahead, because the year has no 29 February in
        // between. The age is 2027 − 1970 = 57.
        QTest::newRow("366 days: yesterday's birthday comes next year")
            << march12 << 366 << QStringList{"11|03|1970|Hier"} << none
            << QStringList{"Dans 364 jours, on fetera les 57 ans de Hier"} << none << "Aucun RDV";
        // From 12 March 2027, 29 February 2028 lies in between, so 11 March 2028 is 365 days ahead
        // and 12 March 2028 is 366. 13 March is 367 days ahead and is dropped.
        QTest::newRow("366 days over a 29 February")
            << QDate(2027, 3, 12) << 366 << QStringList{"11|03| 0 |Hier"}
            << QStringList{"12|03|2028|Un an", "13|03|2028|Trop loin"}
            << QStringList{"Dans 365 jours, on fetera l'anniversaire de Hier"}
            << QStringList{"Plus que 366 jours pour : Un an"} << "Aucun RDV";
        // From 31 December 2026, 31 December 2027 is 365 days ahead and 1 January 2028 is 366, so
        // a dated appointment two calendar years later can still be listed. The list keeps file
        // order, not day order.
        QTest::newRow("366 days from 31 December reach the year after next")
            << QDate(2026, 12, 31) << 366 << none
            << QStringList{"01|01|2028|Deux ans plus tard", "02|01|2028|Trop loin",
                           "31|12|2027|Un an"}
            << none
            << QStringList{"Plus que 366 jours pour : Deux ans plus tard",
                           "Plus que 365 jours pour : Un an"}
            << "Aucun RDV";
        QTest::newRow("365 days leave out the 366th")
            << QDate(2027, 3, 12) << 365 << none << QStringList{"12|03|2028|Un an"} << none << none
            << "Aucun RDV";
        // A birthday due today stays out of list1, even with a year-long window.
        QTest::newRow("a birthday of today in a year's look")
            << march12 << 366 << QStringList{"12|03|1970|Marie"} << none << none << none
            << "Aucun RDV";
    }

    void lookAhead()
    {
        QFETCH(QDate, today);
        QFETCH(int, lookAhead);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, list1);
        QFETCH(QStringList, list3);
        QFETCH(QString, trayTip);

        // Settings() is passed only to reach the lookAhead parameter.
        const ScanResult result =
            ScanReminders(dataFile(birthdays, appointments), today, Settings(), lookAhead);
        QCOMPARE(result.List1, list1);
        QCOMPARE(result.List3, list3);
        QCOMPARE(result.TrayTip, trayTip);
    }

    // Each kept line comes with what it stands for: kind, name, the day it falls on, the days to
    // go and the age when the line tells one.
    void reminders_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("reminders1");
        QTest::addColumn<QStringList>("reminders2");
        QTest::addColumn<QStringList>("reminders3");
        const QDate march12(2026, 3, 12);
        const QStringList none;

        QTest::newRow("birthdays with and without a year")
            << march12 << QStringList{"15|03|1970|Marie", "16|03| 0 |Paul"} << none
            << QStringList{"birthday|Marie|2026-03-15|3|56", "birthday|Paul|2026-03-16|4|-"} << none
            << none;
        QTest::newRow("birthdays of today")
            << march12 << QStringList{"12|03|1990|Zoé", "12|3|0|Léo"} << none << none
            << QStringList{"birthday|Zoé|2026-03-12|0|36", "birthday|Léo|2026-03-12|0|-"} << none;
        // A year after today's is no year of birth: no negative age, the birthday still comes.
        QTest::newRow("a birth year to come tells no age")
            << march12 << QStringList{"13|03|2030|Futur"} << none
            << QStringList{"birthday|Futur|2026-03-13|1|-"} << none << none;
        QTest::newRow("a birth year to come, today, tells no age")
            << march12 << QStringList{"12|03|4501|Futur"} << none << none
            << QStringList{"birthday|Futur|2026-03-12|0|-"} << none;
        QTest::newRow("born this year, today: 0 years")
            << march12 << QStringList{"12|03|2026|Nouveau"} << none << none
            << QStringList{"birthday|Nouveau|2026-03-12|0|0"} << none;
        QTest::newRow("29 February falls on 1 March in a common year")
            << QDate(2026, 2, 27) << QStringList{"29|02|2000|Bissextile"} << none
            << QStringList{"birthday|Bissextile|2026-03-01|2|26"} << none << none;
        QTest::newRow("31 April falls on 1 May")
            << QDate(2026, 4, 28) << QStringList{"31|04|1990|Avril"} << none
            << QStringList{"birthday|Avril|2026-05-01|3|36"} << none << none;
        // Across the year end, the birthday carries the age of the year it falls in (2027 − 1990 =
        // 37). The yearless appointment of 29 December stays in 2026, 1 day ahead.
        QTest::newRow("over the year end, the age of the new year")
            << QDate(2026, 12, 28) << QStringList{"02|01|1990|Janvier"}
            << QStringList{"03|01|2027|Voeux", "29|12| 0 |Chaque année"}
            << QStringList{"birthday|Janvier|2027-01-02|5|37"} << none
            << QStringList{"appointment|Voeux|2027-01-03|6|-",
                           "appointment|Chaque année|2026-12-29|1|-"};
        QTest::newRow("appointments of today and ahead")
            << march12 << none << QStringList{"12|03|2026|Impôts", "20|03|2026|Dentiste"} << none
            << none
            << QStringList{"appointment|Impôts|2026-03-12|0|-",
                           "appointment|Dentiste|2026-03-20|8|-"};
    }

    void reminders()
    {
        QFETCH(QDate, today);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, reminders1);
        QFETCH(QStringList, reminders2);
        QFETCH(QStringList, reminders3);

        const ScanResult result = ScanReminders(dataFile(birthdays, appointments), today);
        QCOMPARE(describe(result.List1Reminders), reminders1);
        QCOMPARE(describe(result.List2Reminders), reminders2);
        QCOMPARE(describe(result.List3Reminders), reminders3);
        // Line for line with the lists.
        const auto lines = [](const QList<Reminder> &reminders) {
            QStringList lines;
            for (const Reminder &r : reminders)
                lines.append(r.line);
            return lines;
        };
        QCOMPARE(lines(result.List1Reminders), result.List1);
        QCOMPARE(lines(result.List2Reminders), result.List2);
        QCOMPARE(lines(result.List3Reminders), result.List3);
    }

    // The next date a status bar names: the nearest day's first reminder in the file's order,
    // found among every record, kept in the lists or not.
    void nextDate_data()
    {
        QTest::addColumn<int>("lookAhead");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("count");
        const QStringList none;

        // 27 March is 15 days ahead and 1 April is 20, so a 14-day window finds nothing: empty
        // text and a count of 0.
        QTest::newRow("nothing in the fortnight")
            << 14 << QStringList{"27|03|1970|Quinze"} << QStringList{"01|04|2026|Loin"} << ""
            << qsizetype(0);
        QTest::newRow("further ahead with more days")
            << 30 << QStringList{"27|03|1970|Quinze"} << QStringList{"01|04|2026|Loin"}
            << "Le 27/03 : Quinze" << qsizetype(1);
        // A record due today comes first, even though the birthday appears earlier in the file.
        QTest::newRow("today first, whatever comes before it in the file")
            << 14 << QStringList{"15|03|1970|Marie"} << QStringList{"12|03|2026|Impôts"}
            << "Aujourd'hui : Impôts" << qsizetype(1);
        QTest::newRow("tomorrow") << 14 << QStringList{"13|03| 0 |Léo", "20|03|1970|Tard"} << none
                                  << "Demain : Léo" << qsizetype(1);
        // Anne, Bruno and Marché all fall on 16 March. Anne is named first in file order, and
        // "(+2)" counts the other two.
        QTest::newRow("three on the nearest day, the file's first named")
            << 14 << QStringList{"20|03|1970|Tard", "16|03|1970|Anne", "16|03|1980|Bruno"}
            << QStringList{"16|03| 0 |Marché"} << "Le 16/03 : Anne (+2)" << qsizetype(3);
        // 600 records on 20 March overflow the lists' bound, yet the 19 March record that follows
        // them is still found as nearest.
        QTest::newRow("beyond the lists' bound")
            << 14 << numbered(600, "20|03|1970", "Ami") + QStringList{"19|03|1970|Dernier"} << none
            << "Le 19/03 : Dernier" << qsizetype(1);
        QTest::newRow("a name that looks like markup stays plain")
            << 14 << QStringList{"14|03|1970|<b>Léa & Co</b>"} << none
            << "Le 14/03 : <b>Léa & Co</b>" << qsizetype(1);
    }

    void nextDate()
    {
        QFETCH(int, lookAhead);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QString, text);
        QFETCH(qsizetype, count);

        const ScanResult result = ScanReminders(dataFile(birthdays, appointments),
                                                QDate(2026, 3, 12), Settings(), lookAhead);
        // With no next date the text is empty, and next has a value exactly when count is
        // positive.
        QCOMPARE(nextDateText(result), text);
        QCOMPARE(result.nextCount, count);
        QCOMPARE(result.next.has_value(), count > 0);
    }

    // What is due today comes as data, apart from the lines' wording.
    void dueToday_data()
    {
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("birthdaysToday");
        QTest::addColumn<QStringList>("appointmentsToday");
        const QStringList none;

        QTest::newRow("nothing today")
            << QStringList{"13|03|1990|Paul"} << QStringList{"20|03|2026|Dentiste"} << none << none;
        // List2 and appointmentsToday keep file order, and yearless records (Zoé, Loto) count as
        // due today.
        QTest::newRow("today's among the others, in the file's order")
            << QStringList{"13|03|1990|Paul", "12|03|1990|Marie", "12|03| 0 |Zoé"}
            << QStringList{"14|03|2026|Avant", "12|03|2026|Impôts", "12|03| 0 |Loto"}
            << QStringList{"C'est l'anniversaire de Marie pour ses 36 ans",
                           "C'est l'anniversaire Zoé aujourd'hui !"}
            << QStringList{"Aujourd'hui dernier jour pour : Impôts",
                           "Aujourd'hui dernier jour pour : Loto"};
        // Whether an appointment is due depends on its date, never on its text.
        QTest::newRow("a text worded like today's line is not due today")
            << none << QStringList{"15|03|2026|Aujourd'hui dernier jour pour : Impôts"} << none
            << none;
        QTest::newRow("today's date in another year")
            << none << QStringList{"12|03|2025|Passé", "12|03|2027|Futur"} << none << none;
    }

    void dueToday()
    {
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, birthdaysToday);
        QFETCH(QStringList, appointmentsToday);

        const ScanResult result =
            ScanReminders(dataFile(birthdays, appointments), QDate(2026, 3, 12));
        // Today's birthdays are checked through List2; today's appointments have their own list,
        // appointmentsToday.
        QCOMPARE(result.List2, birthdaysToday);
        QCOMPARE(result.appointmentsToday, appointmentsToday);
        QCOMPARE(result.appointmentToday, !appointmentsToday.isEmpty());
    }

    // A list keeps its first MaxListLines lines in file order and counts the rest; the window and
    // the listing show one last line saying how many. The tooltip and the alerts still come from
    // every record, kept or not.
    void boundedLists_data()
    {
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("shown1");
        QTest::addColumn<QStringList>("shown2");
        QTest::addColumn<QStringList>("shown3");
        QTest::addColumn<QString>("trayTip");
        QTest::addColumn<QStringList>("today"); // the one message of today's lines
        const QStringList none;
        // The templates match the fixed today of 12 March 2026: 15 March is 3 days ahead at age
        // 56, 1990 births turn 36, and 17 March is 5 days ahead.
        const QString soon = QStringLiteral("Dans 3 jours, on fetera les 56 ans de %1");
        const QString birthday = QStringLiteral("C'est l'anniversaire de %1 pour ses 36 ans");
        const QString ahead = QStringLiteral("Plus que 5 jours pour : %1");
        const QString due = QStringLiteral("Aujourd'hui dernier jour pour : %1");

        // The rows expect 500 kept lines, so they assume MaxListLines is 500; exactly 500 records
        // add no count line.
        QTest::newRow("as many as the bound: no last line")
            << numbered(500, "15|03|1970", "Ami") << none << numberedLines(500, soon, "Ami") << none
            << none << "Aucun RDV" << none;
        QTest::newRow("one more than the bound")
            << numbered(501, "15|03|1970", "Ami") << none
            << numberedLines(500, soon, "Ami") + QStringList{"… et 1 autre"} << none << none
            << "Aucun RDV" << none;
        // 1234 − 500 = 734 are counted. The message of today's lines shows the same 500 plus the
        // count line.
        QTest::newRow("birthdays of today beyond the bound, in the list and the message")
            << numbered(1234, "12|03|1990", "Fête") << none << none
            << numberedLines(500, birthday, "Fête") + QStringList{"… et 734 autres"} << none
            << "Aucun RDV" << numberedLines(500, birthday, "Fête") + QStringList{"… et 734 autres"};
        // 601 appointments: 500 are kept and 101 counted. The tooltip still comes from Dernier,
        // which is not among the kept lines.
        QTest::newRow("the tooltip names the last appointment ahead, beyond the bound")
            << none << numbered(600, "17|03|2026", "RDV") + QStringList{"20|03|2026|Dernier"}
            << none << none << numberedLines(500, ahead, "RDV") + QStringList{"… et 101 autres"}
            << "Plus que 8 jours pour : Dernier" << none;
        // 600 + 1 + 3 = 604 records, so 104 are counted. Impôts, due today, holds the tooltip
        // against the later Après records.
        QTest::newRow("an appointment of today beyond the bound: tooltip, message")
            << none
            << numbered(600, "17|03|2026", "RDV") + QStringList{"12|03|2026|Impôts"} +
                   numbered(3, "18|03|2026", "Après")
            << none << none << numberedLines(500, ahead, "RDV") + QStringList{"… et 104 autres"}
            << "Aujourd'hui dernier jour pour : Impôts"
            << QStringList{"Aujourd'hui dernier jour pour : Impôts"};
        // Each list of 300 is under the bound, but today's message shares one bound of 500: all
        // 300 birthdays, then 200 appointments, then "… et 100 autres". The tooltip is the last
        // appointment due today, Loto 300.
        QTest::newRow("today's birthdays and appointments share the message's bound")
            << numbered(300, "12|03|1990", "Fête") << numbered(300, "12|03| 0 ", "Loto") << none
            << numberedLines(300, birthday, "Fête") << numberedLines(300, due, "Loto")
            << "Aujourd'hui dernier jour pour : Loto 300"
            << numberedLines(300, birthday, "Fête") + numberedLines(200, due, "Loto") +
                   QStringList{"… et 100 autres"};
    }

    void boundedLists()
    {
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, shown1);
        QFETCH(QStringList, shown2);
        QFETCH(QStringList, shown3);
        QFETCH(QString, trayTip);
        QFETCH(QStringList, today);

        const ScanResult result =
            ScanReminders(dataFile(birthdays, appointments), QDate(2026, 3, 12));
        // shownLines appends the count line when the second argument says more were dropped.
        QCOMPARE(shownLines(result.List1, result.List1More), shown1);
        QCOMPARE(shownLines(result.List2, result.List2More), shown2);
        QCOMPARE(shownLines(result.List3, result.List3More), shown3);
        // No list keeps more lines than the bound, whatever it counts.
        for (const QStringList *kept :
             {&result.List1, &result.List2, &result.List3, &result.appointmentsToday})
            QVERIFY(kept->size() <= MaxListLines);
        QCOMPARE(result.TrayTip, trayTip);
        QCOMPARE(result.birthdayToday, !shown2.isEmpty());
        QCOMPARE(result.appointmentToday, trayTip.startsWith(QStringLiteral("Aujourd'hui")));
        // linesOfToday gives the single message built from today's birthdays and appointments.
        QCOMPARE(linesOfToday(result), today);
    }

    void moreLinesLine_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("line");
        // One takes the singular "autre"; every other count takes "autres".
        QTest::newRow("one") << qint64(1) << "… et 1 autre";
        QTest::newRow("two") << qint64(2) << "… et 2 autres";
        QTest::newRow("three digits") << qint64(999) << "… et 999 autres";
        // Digits are grouped by threes, separated by U+00A0 (no-break space).
        QTest::newRow("thousands apart") << qint64(1000) << "… et 1\u00a0000 autres";
        QTest::newRow("millions") << qint64(2599500) << "… et 2\u00a0599\u00a0500 autres";
        QTest::newRow("ten millions") << qint64(10000000) << "… et 10\u00a0000\u00a0000 autres";
    }

    void moreLinesLine()
    {
        QFETCH(qint64, count);
        QFETCH(QString, line);
        QCOMPARE(::moreLinesLine(count), line);
    }

    // "kelbo --list" prints the lists as the window shows them.
    void listingIsBounded()
    {
        // 502 birthdays 3 days ahead and one appointment due today. List1 overflows by 2, and
        // list2 is empty.
        const ScanResult result =
            ScanReminders(dataFile(numbered(502, "15|03|1970", "Ami"), {"12|03|2026|Impôts"}),
                          QDate(2026, 3, 12));
        const QStringList printed = formatListing(result).split(u'\n');
        // The listing prints a heading before each list, so the list2 heading marks where list1
        // ends.
        const qsizetype heading2 =
            printed.indexOf(QStringLiteral("Aujourd'hui c'est l'anniversaire de"));
        // 1 heading line + 500 kept entries + 1 count line puts the next heading at index 502.
        QCOMPARE(heading2, 1 + 500 + 1);
        QCOMPARE(printed.at(1), QStringLiteral("  Dans 3 jours, on fetera les 56 ans de Ami 1"));
        QCOMPARE(printed.at(500),
                 QStringLiteral("  Dans 3 jours, on fetera les 56 ans de Ami 500"));
        QCOMPARE(printed.at(501), QStringLiteral("  … et 2 autres"));
        // An empty list2 still prints its heading, followed directly by the appointments. The last
        // entry is empty because the listing ends with a newline.
        QCOMPARE(printed.mid(heading2 + 1),
                 (QStringList{"R.D.V.", "  Aujourd'hui dernier jour pour : Impôts",
                              "Info-bulle : Aujourd'hui dernier jour pour : Impôts", ""}));
    }

    void terminalText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // Printable characters stay as they are, including non-ASCII text and markup.
        QTest::newRow("plain, accents and symbols") << "Zoé & <b>Léa</b> 50 % ½ €"
                                                    << "Zoé & <b>Léa</b> 50 % ½ €";
        QTest::newRow("an escape sequence that recolours") << "\x1b[31mRouge\x1b[0m"
                                                           << "\\e[31mRouge\\e[0m";
        // Control characters that have a C escape are shown as that escape.
        QTest::newRow("the named ones")
            << QString::fromLatin1("\a\b\t\n\v\f\r") << "\\a\\b\\t\\n\\v\\f\\r";
        // Other C0 controls and DEL are shown as \x plus two hex digits.
        QTest::newRow("other C0 and DEL")
            << QString(QChar(0x01)) + QChar(0x1f) + QChar(0x7f) << "\\x01\\x1f\\x7f";
        // A terminal takes U+009B as the start of a command, as it takes ESC [.
        QTest::newRow("C1") << QString(QChar(0x9b)) + "2J" + QChar(0x85) << "\\u009b2J\\u0085";
        // A backslash is left unchanged and is not doubled.
        QTest::newRow("a backslash stays") << "C:\\Kelbo"
                                           << "C:\\Kelbo";
    }

    // On a terminal, "kelbo --list" shows a name's control characters instead of obeying them.
    void terminalText()
    {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(::terminalText(text), shown);
    }

    void listingForATerminal()
    {
        // ESC and BEL are placed in a name and in an appointment text to check that the listing
        // escapes both.
        const ScanResult result =
            ScanReminders(dataFile({"12|03|1990|\x1b[31mZoé"}, {"14|03|2026|\x1b]0;titre\x07RDV"}),
                          QDate(2026, 3, 12));
        const QString raw = formatListing(result);
        // Without the terminal flag, formatListing keeps the raw bytes.
        QVERIFY(raw.contains(QStringLiteral("\x1b[31mZoé")));
        const QString shown = formatListing(result, true);
        QVERIFY2(!shown.contains(QChar(0x1b)) && !shown.contains(QChar(0x07)), qPrintable(shown));
        // The list1 heading prints even though list1 is empty, because Zoé is due today. BEL shows
        // as \a and ESC as \e.
        QCOMPARE(shown.split(u'\n'),
                 (QStringList{"Anniversaire à souhaiter", "Aujourd'hui c'est l'anniversaire de",
                              "  C'est l'anniversaire de \\e[31mZoé pour ses 36 ans", "R.D.V.",
                              "  Plus que 2 jours pour : \\e]0;titre\\aRDV",
                              "Info-bulle : Plus que 2 jours pour : \\e]0;titre\\aRDV", ""}));
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<QStringList>("list3");

        // A comma inside a name must not split or shift the record, so all three birthdays keep
        // their own dates and names.
        QTest::newRow("commas in names keep records in step")
            << "commas.ini" << QDate(2026, 3, 12)
            << QStringList{"Dans 3 jours, on fetera les 56 ans de Dupont, Marie",
                           "Dans 3 jours, on fetera les 56 ans de Marie, Jeanne",
                           "Dans 4 jours, on fetera les 46 ans de Paul"}
            << QStringList{"Plus que 8 jours pour : Réunion, salle 2"};
        QTest::newRow("bad records are skipped, the rest goes on")
            << "bad-records.ini" << QDate(2026, 3, 12)
            << QStringList{"Dans 4 jours, on fetera les 56 ans de Valide"}
            << QStringList{"Plus que 5 jours pour : Valide RDV"};
        QTest::newRow("a record cut off by the end")
            << "cut-off.ini" << QDate(2026, 3, 12)
            << QStringList{"Dans 3 jours, on fetera les 56 ans de Marie"} << QStringList();
        QTest::newRow("an empty value ends the section")
            << "hole.ini" << QDate(2026, 3, 12)
            << QStringList{"Dans 3 jours, on fetera les 56 ans de Marie"} << QStringList();
        QTest::newRow("the scan is not fooled by a short gap")
            << "short-gap.ini" << QDate(2026, 3, 12)
            << QStringList{"Dans 3 jours, on fetera les 56 ans de Marie"}
            << QStringList{"Plus que 4 jours pour : Dentiste"};
        QTest::newRow("utf-8 names") << "utf8.ini" << QDate(2026, 3, 12)
                                     << QStringList{"Dans 3 jours, on fetera les 36 ans de Łukasz",
                                                    "Dans 4 jours, on fetera les 35 ans de 李雷"}
                                     << QStringList();
        // The appointment falls on 7 January, 6 days after 1 January 2027.
        QTest::newRow("windows-1252 names") << "fresh-add.ini" << QDate(2027, 1, 1) << QStringList()
                                            << QStringList{"Plus que 6 jours pour : Fête des rois"};
    }

    // fixture reads the named file's bytes, and today varies by row.
    void fixtures()
    {
        QFETCH(QString, name);
        QFETCH(QDate, today);
        QFETCH(QStringList, list1);
        QFETCH(QStringList, list3);
        const ScanResult result = ScanReminders(fixture(name), today);
        QCOMPARE(result.List1, list1);
        QCOMPARE(result.List3, list3);
    }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("delay");
        QTest::addColumn<int>("show");
        QTest::addColumn<int>("active");

        // Each row's expected values come from the file, or else from those in force passed below:
        // delay 7, show 0, active 1.
        QTest::newRow("example") << fixture("example.ini") << 5 << 1 << 1;
        QTest::newRow("only the settings") << fixture("settings-only.ini") << 12 << 1 << 0;
        QTest::newRow("no settings keeps those in force")
            << QByteArray("Kelbodates\r\n[Date RDV]\r\n") << 7 << 0 << 1;
        // A single value before the next section marker updates only the startup delay and leaves
        // the other two settings in force.
        QTest::newRow("fewer than three values before a marker")
            << QByteArray("[Configuration]\r\n 3 \r\n[Date RDV]\r\n12\r\n03\r\n2026\r\nX\r\n") << 3
            << 0 << 1;
        QTest::newRow("file ends after one value")
            << QByteArray("[Configuration]\r\n 9 ") << 9 << 0 << 1;
    }

    void settings()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, delay);
        QFETCH(int, show);
        QFETCH(int, active);
        const ScanResult result =
            ScanReminders(bytes, QDate(2026, 3, 12), Settings{Cell(7), Cell(0), Cell(1)});
        // Each setting is checked with QVERIFY on an == comparison against an int, not with
        // QCOMPARE.
        QVERIFY(result.settings.StartupDelay == delay);
        QVERIFY(result.settings.ShowAtStartup == show);
        QVERIFY(result.settings.Active == active);
    }

    // The section marker that cuts the settings short still starts the appointments, so X on 12
    // March 2026 is due today.
    void aMarkerAfterShortSettingsIsStillRead()
    {
        const ScanResult result =
            ScanReminders("[Configuration]\r\n 3 \r\n[Date RDV]\r\n12\r\n03\r\n2026\r\nX\r\n",
                          QDate(2026, 3, 12));
        QCOMPARE(result.List3, QStringList{"Aujourd'hui dernier jour pour : X"});
    }

    void startupDelayIsBounded_data()
    {
        QTest::addColumn<Cell>("stored");
        QTest::addColumn<int>("seconds");
        QTest::newRow("5") << Cell(5) << 5;
        // The delay is clamped to 0–59: empty, non-numeric and negative values give 0, and an
        // oversized value gives 59.
        QTest::newRow("empty") << Cell() << 0;
        QTest::newRow("text") << Cell("abc") << 0;
        QTest::newRow("negative") << Cell("-4") << 0;
        QTest::newRow("enormous") << Cell(Q_INT64_C(99999999999)) << 59;
    }

    void startupDelayIsBounded()
    {
        QFETCH(Cell, stored);
        QFETCH(int, seconds);
        QCOMPARE((Settings{stored, Cell(1), Cell(1)}.startupDelaySeconds()), seconds);
    }

    void hostileValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");

        // The explicit length of 56 keeps the embedded NUL bytes, which a string-literal
        // constructor would stop at.
        const QByteArray nul("[Date Anniversaire]\r\n12\0\r\n3\r\n2000\r\nA\r\n"
                             "12\r\n3\r\n2000\r\nB\0C\r\n",
                             56);
        // A NUL inside the day field drops record A; a NUL inside a name is kept in B's line.
        QTest::newRow("nul bytes")
            << nul
            << QStringList{"C'est l'anniversaire de B" + QString(QChar(0)) + "C pour ses 26 ans"};
        // A year too large for an age gives the yearless wording for A, while B (oversized year)
        // and C (oversized day) are dropped.
        QTest::newRow("enormous numbers")
            << QByteArray("[Date Anniversaire]\r\n12\r\n3\r\n99999999999999999\r\nA\r\n"
                          "12\r\n3\r\n999999999999999999999999\r\nB\r\n"
                          "999999999999999999999999\r\n3\r\n2000\r\nC\r\n")
            << QStringList{"C'est l'anniversaire A aujourd'hui !"};
        // A lone CR ends a line just as CRLF does.
        QTest::newRow("lone CR line ends") << QByteArray("\r\r\r[Date RDV]\r12\r3\r2026\rX\r")
                                           << QStringList{"Aujourd'hui dernier jour pour : X"};
        QTest::newRow("markers only")
            << QByteArray("[Date RDV]\n[Date RDV]\n[Configuration]") << QStringList();
    }

    void hostileValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        const ScanResult result = ScanReminders(bytes, QDate(2026, 3, 12));
        // The three lists are joined so that each row can state every expected line in one place.
        QCOMPARE(result.List1 + result.List2 + result.List3, lines);
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestScan)
#include "tst_scan.moc"
