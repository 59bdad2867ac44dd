// SPDX-License-Identifier: GPL-3.0-or-later
// An entry typed in the configuration window is checked by the core: which box is wrong and what
// the user is told. Tables compare exactly with sameAs, loosely with ==.

#include "data/entrytable.h"
#include "testsupport.h"

#include <QTest>

using Field = EntryProblem::Field;

class TestEntryTable : public QObject
{
    Q_OBJECT

private slots:
    // Each row is one typed entry and the refusal expected for it; a field of none with an empty
    // message means the entry is accepted, and a Field stored as an int keeps the column a plain
    // type QTest can compare.
    void checkNewEntry_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("yearOfBirth");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("message");

        // The birth-year refusal is built for the reference year 2026, the same year passed to
        // checkNewEntry, so years after 2026 are the ones it names.
        const QString badBirthYear = Refusal::badBirthYear(2026);
        const int none = int(Field::None);

        QTest::newRow("a good birthday") << "Marie"
                                         << "15"
                                         << "03"
                                         << "1970" << true << none << "";
        QTest::newRow("a good appointment") << "Dentiste"
                                            << "2"
                                            << "6"
                                            << "1999" << false << none << "";
        QTest::newRow("empty name") << ""
                                    << "15"
                                    << "03"
                                    << "1970" << true << int(Field::Name) << Refusal::NoName;
        // A name made only of spaces and tabs is refused like an empty one, so the name is judged
        // after its blanks are stripped.
        QTest::newRow("name of blanks") << "  \t "
                                        << "15"
                                        << "03"
                                        << "0" << false << int(Field::Name) << Refusal::NoName;
        // Every box is wrong here, yet only the name is reported: the check stops at the first box
        // in the order name, day, month, year.
        QTest::newRow("the name is checked first")
            << ""
            << "40"
            << "13"
            << "3000" << true << int(Field::Name) << Refusal::NoName;
        QTest::newRow("day 0") << "A"
                               << "0"
                               << "03"
                               << "0" << true << int(Field::Day) << Refusal::BadDay;
        QTest::newRow("day 32") << "A"
                                << "32"
                                << "01"
                                << "0" << false << int(Field::Day) << Refusal::BadDay;
        QTest::newRow("empty day") << "A"
                                   << ""
                                   << "01"
                                   << "0" << false << int(Field::Day) << Refusal::BadDay;
        // Day 32 and month 13 together report the day, so the day's range 1 to 31 is checked
        // before the month is looked at.
        QTest::newRow("day before month") << "A"
                                          << "32"
                                          << "13"
                                          << "0" << false << int(Field::Day) << Refusal::BadDay;
        QTest::newRow("month 0") << "A"
                                 << "1"
                                 << "0"
                                 << "0" << false << int(Field::Month) << Refusal::BadMonth;
        QTest::newRow("month 13") << "A"
                                  << "1"
                                  << "13"
                                  << "0" << false << int(Field::Month) << Refusal::BadMonth;
        // A day that is in range but past the month's end blames the day box with NoSuchDay, not
        // BadDay and not the month.
        QTest::newRow("31 April") << "A"
                                  << "31"
                                  << "04"
                                  << "0" << false << int(Field::Day) << Refusal::NoSuchDay;
        QTest::newRow("30 February") << "A"
                                     << "30"
                                     << "02"
                                     << "1990" << true << int(Field::Day) << Refusal::NoSuchDay;
        // 29 February passes with 1990, which is not a leap year, while 30 February fails: the day
        // is checked against the longest the month can be, not against the year.
        QTest::newRow("29 February is a date") << "A"
                                               << "29"
                                               << "02"
                                               << "1990" << true << none << "";
        QTest::newRow("31 December") << "A"
                                     << "31"
                                     << "12"
                                     << "0" << false << none << "";
        // Under the year-of-birth rule, 0 and an empty year both mean an unknown year and are
        // accepted.
        QTest::newRow("unknown year of birth") << "A"
                                               << "1"
                                               << "1"
                                               << "0" << true << none << "";
        QTest::newRow("empty year of birth") << "A"
                                             << "1"
                                             << "1"
                                             << "" << true << none << "";
        QTest::newRow("year of birth this year") << "A"
                                                 << "1"
                                                 << "1"
                                                 << "2026" << true << none << "";
        QTest::newRow("year of birth 1000") << "A"
                                            << "1"
                                            << "1"
                                            << "1000" << true << none << "";
        // With reference year 2026, 2026 and 1000 pass but 2027 and 70 are refused: a year of
        // birth may not come after the reference year, and two digits are not read as 1970.
        QTest::newRow("year of birth to come")
            << "A"
            << "1"
            << "1"
            << "2027" << true << int(Field::Year) << badBirthYear;
        QTest::newRow("year of birth in two digits")
            << "A"
            << "1"
            << "1"
            << "70" << true << int(Field::Year) << badBirthYear;
        // Under AnyYear the year is not judged: 2030 and 70 both pass.
        QTest::newRow("an appointment may be years ahead") << "A"
                                                           << "1"
                                                           << "1"
                                                           << "2030" << false << none << "";
        QTest::newRow("an appointment takes any year") << "A"
                                                       << "1"
                                                       << "1"
                                                       << "70" << false << none << "";
    }

    void checkNewEntry()
    {
        QFETCH(QString, name);
        QFETCH(QString, day);
        QFETCH(QString, month);
        QFETCH(QString, year);
        QFETCH(bool, yearOfBirth);
        QFETCH(int, field);
        QFETCH(QString, message);

        // The leading :: picks the free function, which this slot of the same name would otherwise
        // hide inside the class.
        const EntryProblem problem = ::checkNewEntry(
            name, day, month, year, yearOfBirth ? YearRule::YearOfBirth : YearRule::AnyYear, 2026);
        QCOMPARE(int(problem.field), field);
        QCOMPARE(problem.message, message);
        // An EntryProblem converts to true exactly when it names a field, so a caller can test it
        // directly.
        QCOMPARE(bool(problem), field != int(Field::None));
    }

    // Each row pairs two tables with the expected answer of == (loose) and of sameAs (exact).
    void sameAs_data()
    {
        QTest::addColumn<EntryTable>("a");
        QTest::addColumn<EntryTable>("b");
        QTest::addColumn<bool>("loose");
        QTest::addColumn<bool>("exact");

        // The same entry as numbers and as texts: Cell(3) against Cell("03") is where the loose
        // and exact comparisons part.
        const Entry marie{Cell(15), Cell(3), Cell(1970), Cell("Marie")};
        const Entry marieTexts{Cell("15"), Cell("03"), Cell("1970"), Cell("Marie")};
        const Entry paul{Cell(1), Cell(2), Cell(0), Cell("Paul")};

        QTest::newRow("empty tables") << EntryTable() << EntryTable() << true << true;
        QTest::newRow("same entries")
            << table({marie, paul}) << table({marie, paul}) << true << true;
        QTest::newRow("\"03\" is loosely 3, not exactly")
            << table({marie}) << table({marieTexts}) << true << false;
        // An empty Cell for the year equals Cell(0) under == but not under sameAs.
        QTest::newRow("an empty year is loosely 0, not exactly")
            << table({paul}) << table({{Cell(1), Cell(2), Cell(), Cell("Paul")}}) << true << false;
        // Both comparisons go entry by entry in order, so the same entries in another order, or
        // one entry more, make the tables differ either way.
        QTest::newRow("order counts")
            << table({marie, paul}) << table({paul, marie}) << false << false;
        QTest::newRow("one entry more") << table({marie}) << table({marie, paul}) << false << false;
        // Names are compared with case under both comparisons: "Marie" and "marie" differ even
        // loosely.
        QTest::newRow("names differ in case")
            << table({marie}) << table({{Cell(15), Cell(3), Cell(1970), Cell("marie")}}) << false
            << false;
    }

    void sameAs()
    {
        QFETCH(EntryTable, a);
        QFETCH(EntryTable, b);
        QFETCH(bool, loose);
        QFETCH(bool, exact);

        QCOMPARE(a == b, loose);
        QCOMPARE(a.sameAs(b), exact);
        // sameAs is checked both ways, so it must give the same answer whichever table it is
        // called on.
        QCOMPARE(b.sameAs(a), exact);
    }
};

// The tests run without a graphical application, since only data is checked.
QTEST_GUILESS_MAIN(TestEntryTable)
#include "tst_entrytable.moc"
