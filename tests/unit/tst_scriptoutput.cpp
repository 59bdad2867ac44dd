// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/listing.h"
#include "scan/scan.h"
#include "scan/statusbar.h"
#include "testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace
{
// The one JSON object a line holds; the test fails when the line holds anything else.
QJsonObject parsedLine(const QByteArray &printed)
{
    // QVERIFY and QCOMPARE expand to a bare return, which cannot compile in a function that
    // returns a QJsonObject, so the checks run inside a void lambda; a failure is recorded and
    // leaves only the lambda.
    [&] {
        QVERIFY2(printed.endsWith('\n'), printed.constData());
        // Together with the check above, a count of one means the only newline is the last byte,
        // so the output is exactly one line.
        QCOMPARE(printed.count('\n'), 1);
    }();
    // fromJson fills this in; it is zeroed first so that the comparison below reads a defined
    // value.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(printed, &error);
    [&] {
        QCOMPARE(error.error, QJsonParseError::NoError);
        QVERIFY(document.isObject());
    }();
    // When parsing failed, the failure is already recorded and this returns an empty object, so
    // the caller's comparisons fail as well.
    return document.object();
}

QJsonObject expectedObject(const QString &json)
{
    // No error is checked here; a malformed literal yields an empty object, which the caller
    // rejects before comparing.
    return QJsonDocument::fromJson(json.toUtf8()).object();
}
} // namespace

// What kelbo prints for scripts ("--list --json") and for status bars ("--waybar"), as the core
// writes it: every key and value, compared with the object a script would expect.
class TestScriptOutput : public QObject
{
    Q_OBJECT

private slots:
    // The expected objects write apostrophes, quotes and backslashes as \u escapes, which moc
    // reads without mistaking them for the ends of strings.
    void listingJson_data()
    {
        // Each data line is "day|month|year|text"; a year of " 0 " gives a null age and the
        // wording without an age, as the Paul and Loto rows show.
        QTest::addColumn<int>("lookAhead");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QString>("expected"); // the whole object, as JSON
        const QStringList none;

        // With no birthday or appointment, every list is empty, the summary is empty and the
        // tooltip still carries a text.
        QTest::newRow("nothing due")
            << 14 << none << none << R"json({"today": "2026-03-12", "days": 14,
                   "birthdays": [], "birthdays_more": 0,
                   "birthdays_today": [], "birthdays_today_more": 0,
                   "appointments": [], "appointments_more": 0,
                   "tooltip": "Aucun RDV", "summary": "",
                   "unread_lines": []})json";
        // From 2026-03-12, Marie's 15/03/1970 gives days 3 and age 2026-1970 = 56, and Zoé's is
        // today, so she goes to birthdays_today. The Dentiste appointment, 8 days away, is not in
        // the tooltip; only Loto, due today, is.
        QTest::newRow("each kind of line")
            << 14 << QStringList{"15|03|1970|Marie", "16|03| 0 |Paul", "12|03|1990|Zoé"}
            << QStringList{"20|03|2026|Dentiste", "12|03| 0 |Loto"}
            << R"json({"today": "2026-03-12", "days": 14,
                   "birthdays": [
                     {"kind": "birthday", "name": "Marie", "date": "2026-03-15", "days": 3,
                      "age": 56, "line": "Dans 3 jours, on fetera les 56 ans de Marie"},
                     {"kind": "birthday", "name": "Paul", "date": "2026-03-16", "days": 4,
                      "age": null, "line": "Dans 4 jours, on fetera l\u0027anniversaire de Paul"}],
                   "birthdays_more": 0,
                   "birthdays_today": [
                     {"kind": "birthday", "name": "Zoé", "date": "2026-03-12", "days": 0,
                      "age": 36, "line": "C\u0027est l\u0027anniversaire de Zoé pour ses 36 ans"}],
                   "birthdays_today_more": 0,
                   "appointments": [
                     {"kind": "appointment", "text": "Dentiste", "date": "2026-03-20",
                      "days": 8, "line": "Plus que 8 jours pour : Dentiste"},
                     {"kind": "appointment", "text": "Loto", "date": "2026-03-12", "days": 0,
                      "line": "Aujourd\u0027hui dernier jour pour : Loto"}],
                   "appointments_more": 0,
                   "tooltip": "Aujourd\u0027hui dernier jour pour : Loto",
                   "summary": "Aujourd\u0027hui : Zoé (+1)",
                   "unread_lines": []})json";
        // Days to 2027-01-02 are 19 left in March, plus 275 for April to December, plus 2, which
        // makes 296. The age is counted for the year of the coming birthday: 2027-1990 = 37.
        QTest::newRow("a year ahead, over the new year")
            << 300 << QStringList{"02|01|1990|Janvier"} << QStringList{"03|01|2027|Voeux"}
            << R"json({"today": "2026-03-12", "days": 300,
                   "birthdays": [
                     {"kind": "birthday", "name": "Janvier", "date": "2027-01-02", "days": 296,
                      "age": 37, "line": "Dans 296 jours, on fetera les 37 ans de Janvier"}],
                   "birthdays_more": 0, "birthdays_today": [], "birthdays_today_more": 0,
                   "appointments": [
                     {"kind": "appointment", "text": "Voeux", "date": "2027-01-03",
                      "days": 297, "line": "Plus que 297 jours pour : Voeux"}],
                   "appointments_more": 0,
                   "tooltip": "Aucun RDV", "summary": "Le 02/01 : Janvier",
                   "unread_lines": []})json";
        // Here the name reaches the JSON as typed, with no markup escaping, unlike the waybar
        // output; JSON escaping alone keeps it valid.
        QTest::newRow("names with quotes, backslashes, markup and control characters")
            << 14 << QStringList{"13|03| 0 |\"Jo\" \\ <b>&\x1b</b>"} << none
            << R"json({"today": "2026-03-12", "days": 14,
                   "birthdays": [
                     {"kind": "birthday", "name": "\u0022Jo\u0022 \u005c <b>&\u001b</b>",
                      "date": "2026-03-13", "days": 1, "age": null,
                      "line": "Dans 1 jours, on fetera l\u0027anniversaire de \u0022Jo\u0022 \u005c <b>&\u001b</b>"}],
                   "birthdays_more": 0, "birthdays_today": [], "birthdays_today_more": 0,
                   "appointments": [], "appointments_more": 0,
                   "tooltip": "Aucun RDV", "summary": "Demain : \u0022Jo\u0022 \u005c <b>&\u001b</b>",
                   "unread_lines": []})json";
        // A record cut short by an empty value: the lists show what they can, and the object
        // names the lines they left out.
        QTest::newRow("lines the pass cannot read")
            << 14 << QStringList{"15|03|1970|Marie", "16|03||Paul"} << none
            << R"json({"today": "2026-03-12", "days": 14,
                   "birthdays": [
                     {"kind": "birthday", "name": "Marie", "date": "2026-03-15", "days": 3,
                      "age": 56, "line": "Dans 3 jours, on fetera les 56 ans de Marie"}],
                   "birthdays_more": 0, "birthdays_today": [], "birthdays_today_more": 0,
                   "appointments": [], "appointments_more": 0,
                   "tooltip": "Aucun RDV", "summary": "Le 15/03 : Marie",
                   "unread_lines": [13, 14, 16]})json";
    }

    // Each row compares the whole printed object with the expected one, so any key added, removed
    // or changed breaks a row.
    void listingJson()
    {
        QFETCH(int, lookAhead);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QString, expected);

        // A fixed date keeps every expected date and day count independent of the clock.
        const QDate today(2026, 3, 12);
        const ScanResult result =
            ScanReminders(dataFile(birthdays, appointments), today, Settings(), lookAhead);
        // The global qualifier is needed because this slot is itself named listingJson and would
        // otherwise hide the function under test.
        const QJsonObject printed = parsedLine(::listingJson(result, today, lookAhead));
        const QJsonObject wanted = expectedObject(expected);
        QVERIFY(!wanted.isEmpty());
        // QJsonObject equality ignores key order but compares every key and value, nested arrays
        // included.
        QCOMPARE(printed, wanted);
    }

    // Past the lists' bound the arrays keep their first lines and the counts tell the rest.
    void listingJsonIsBounded()
    {
        // There are 503 birthdays on the same date, three more than are kept.
        QStringList birthdays;
        for (int i = 1; i <= 503; ++i)
            birthdays.append(QStringLiteral("15|03|1970|Ami %1").arg(i));
        const ScanResult result = ScanReminders(dataFile(birthdays, {}), Today);
        const QJsonObject printed = parsedLine(::listingJson(result, Today, 14));
        const QJsonArray kept = printed.value(QStringLiteral("birthdays")).toArray();
        // Keeping the first lines means the last one kept is "Ami 500", and 503 - 500 = 3 are
        // counted in birthdays_more.
        QCOMPARE(kept.size(), MaxListLines);
        QCOMPARE(kept.last().toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ami 500"));
        QCOMPARE(printed.value(QStringLiteral("birthdays_more")).toInteger(), 3);
        // The summary names the first of the day's birthdays and counts the other 502 (503 - 1).
        QCOMPARE(printed.value(QStringLiteral("summary")).toString(),
                 QStringLiteral("Le 15/03 : Ami 1 (+502)"));
    }

    void waybar_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("lookAhead");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tooltip");
        // This column is compared with the object's "class" key.
        QTest::addColumn<QString>("status"); // "class"
        const QDate march12(2026, 3, 12);
        const QStringList none;

        // 27/03 is 15 days after 12/03, one past the 14 looked ahead, so nothing is due and the
        // class is "none".
        QTest::newRow("nothing due")
            << march12 << 14 << QStringList{"27|03|1970|Quinze"} << none << ""
            << ""
            << "none";
        QTest::newRow("a birthday ahead")
            << march12 << 14 << QStringList{"15|03|1970|Marie"} << none << "Le 15/03 : Marie"
            << "Dans 3 jours, on fetera les 56 ans de Marie"
            << "upcoming";
        // The tooltip mixes both kinds sorted by days away (0, 1, 2, 8), while the text names only
        // what falls today.
        QTest::newRow("an appointment today: lines by date, today first")
            << march12 << 14 << QStringList{"20|03|1970|Tard", "13|03| 0 |Léo"}
            << QStringList{"14|03|2026|Marché", "12|03|2026|Impôts"} << "Aujourd'hui : Impôts"
            << "Aujourd'hui dernier jour pour : Impôts\n"
               "Dans 1 jours, on fetera l'anniversaire de Léo\n"
               "Plus que 2 jours pour : Marché\n"
               "Dans 8 jours, on fetera les 56 ans de Tard"
            << "today";
        // Max, with no year, gets the today wording that has no age.
        QTest::newRow("a birthday today and another")
            << march12 << 14 << QStringList{"12|03|1990|Zoé", "12|03| 0 |Max"} << none
            << "Aujourd'hui : Zoé (+1)"
            << "C'est l'anniversaire de Zoé pour ses 36 ans\n"
               "C'est l'anniversaire Max aujourd'hui !"
            << "today";
        // The day after 2026-12-31 is 2027-01-01, one day away, and the age is 2027-2000 = 27.
        QTest::newRow("tomorrow over the new year")
            << QDate(2026, 12, 31) << 14 << QStringList{"01|01|2000|Nouvel An"} << none
            << "Demain : Nouvel An"
            << "Dans 1 jours, on fetera les 27 ans de Nouvel An"
            << "upcoming";
        // 01/05 lies 19 + 30 + 1 = 50 days after 12/03, visible only because lookAhead is 60.
        QTest::newRow("more days ahead")
            << march12 << 60 << QStringList{"01|05|1970|Mai"} << none << "Le 01/05 : Mai"
            << "Dans 50 jours, on fetera les 56 ans de Mai"
            << "upcoming";
        // The lines the pass could not read are named under the lines it shows.
        QTest::newRow("lines the pass cannot read")
            << march12 << 14 << QStringList{"15|03|1970|Marie", "16|03||Paul"} << none
            << "Le 15/03 : Marie"
            << "Dans 3 jours, on fetera les 56 ans de Marie\n"
               "Kelbo ne sait pas lire les lignes 13, 14 et 16 du fichier de données (la première "
               "contient : « 16 »)."
            << "upcoming";
        // Ampersand and angle brackets become entities in both text and tooltip; apostrophes are
        // left as they are.
        QTest::newRow("markup in a name is escaped")
            << march12 << 14 << QStringList{"13|03| 0 |<b>Léa & Co</b>"}
            << QStringList{"14|03|2026|<span foreground='red'>RDV</span>"}
            << "Demain : &lt;b&gt;Léa &amp; Co&lt;/b&gt;"
            << "Dans 1 jours, on fetera l'anniversaire de &lt;b&gt;Léa &amp; Co&lt;/b&gt;\n"
               "Plus que 2 jours pour : &lt;span foreground='red'&gt;RDV&lt;/span&gt;"
            << "upcoming";
        // An entity already in the name is escaped again, so "&amp;" shows literally rather than
        // as "&".
        QTest::newRow("an entity stays as typed")
            << march12 << 14 << QStringList{"13|03| 0 |A &amp; B"} << none
            << "Demain : A &amp;amp; B"
            << "Dans 1 jours, on fetera l'anniversaire de A &amp;amp; B"
            << "upcoming";
    }

    void waybar()
    {
        QFETCH(QDate, today);
        QFETCH(int, lookAhead);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QString, text);
        QFETCH(QString, tooltip);
        QFETCH(QString, status);

        const ScanResult result =
            ScanReminders(dataFile(birthdays, appointments), today, Settings(), lookAhead);
        const QJsonObject printed = parsedLine(::waybarJson(result));
        // keys() returns the keys sorted, so this demands exactly these three and no other.
        QCOMPARE(printed.keys(), (QStringList{"class", "text", "tooltip"}));
        QCOMPARE(printed.value(QStringLiteral("text")).toString(), text);
        QCOMPARE(printed.value(QStringLiteral("tooltip")).toString(), tooltip);
        QCOMPARE(printed.value(QStringLiteral("class")).toString(), status);
    }

    // Control characters in a name become character references, as GLib's markup escaping
    // writes them (its parser reads them back); a tab and NEL stay; NUL, which markup cannot
    // hold, shows as U+FFFD. The JSON stays valid whatever the name holds.
    void waybarControlCharacters_data()
    {
        // Raw bytes let a row feed NUL and C1 sequences that a QString literal could not carry as
        // written.
        QTest::addColumn<QByteArray>("name"); // UTF-8
        QTest::addColumn<QString>("text");

        QTest::newRow("escape and delete")
            << QByteArray("A\x1b[1mB\x7f") << "Demain : A&#x1b;[1mB&#x7f;";
        QTest::newRow("a tab stays") << QByteArray("A\tB") << "Demain : A\tB";
        // The literal is split because a hex escape is greedy and would otherwise swallow the
        // following B or C as part of \x86 or \x85.
        QTest::newRow("C1 controls, NEL stays") << QByteArray("A\xc2\x86"
                                                              "B\xc2\x9f\xc2\x85"
                                                              "C")
                                                << QStringLiteral("Demain : A&#x86;B&#x9f;\u0085C");
        // The explicit length keeps the NUL, which a plain C string would treat as its end.
        QTest::newRow("NUL") << QByteArray("A\0B", 3) << QStringLiteral("Demain : A\uFFFDB");
    }

    void waybarControlCharacters()
    {
        QFETCH(QByteArray, name);
        QFETCH(QString, text);

        // The record is written by hand, with its fields in the same order as the "|" rows and
        // with CRLF line ends, so that the name's bytes reach the file untouched.
        const QByteArray bytes = "[Date Anniversaire]\r\n13\r\n3\r\n0\r\n" + name + "\r\n";
        const QJsonObject printed = parsedLine(::waybarJson(ScanReminders(bytes, Today)));
        QCOMPARE(printed.value(QStringLiteral("text")).toString(), text);
    }

    // Past the lists' bound the tooltip ends with the line that says how many more there are.
    void waybarTooltipIsBounded()
    {
        QStringList birthdays;
        for (int i = 1; i <= 502; ++i)
            birthdays.append(QStringLiteral("15|03|1970|Ami %1").arg(i));
        // The appointment, one day ahead, comes before the birthdays, which are three days ahead.
        const ScanResult result = ScanReminders(dataFile(birthdays, {"13|03|2026|RDV"}), Today);
        const QStringList lines = parsedLine(::waybarJson(result))
                                      .value(QStringLiteral("tooltip"))
                                      .toString()
                                      .split(u'\n');
        // Of 503 entries, the appointment and the first 500 birthdays are shown, and one closing
        // line counts the 2 left out: 501 + 1 = 502 lines.
        QCOMPARE(lines.size(), 502);
        QCOMPARE(lines.first(), QStringLiteral("Plus que 1 jours pour : RDV"));
        QCOMPARE(lines.last(), QStringLiteral("… et 2 autres"));
    }
};

// The tests need no GUI, so a QCoreApplication runs them.
QTEST_GUILESS_MAIN(TestScriptOutput)
#include "tst_scriptoutput.moc"
