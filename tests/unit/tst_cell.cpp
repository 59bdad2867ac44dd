// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/cell.h"

#include <QTest>

// Registers Cell with Qt's meta-type system so it can be used as a QTest data column and read back
// with QFETCH in the tests below.
Q_DECLARE_METATYPE(Cell)

class TestCell : public QObject
{
    Q_OBJECT

private slots:
    void comparison_data()
    {
        // Each row is two cells and whether they should compare equal. Taken together, the rows
        // set these rules: text is compared with a number by its numeric value after trimming
        // blanks (" 5 " and "05" equal 5). Text is compared with text exactly, so case, blanks and
        // leading zeros all count. An empty cell equals 0 and "", yet "" does not equal 0.
        QTest::addColumn<Cell>("a");
        QTest::addColumn<Cell>("b");
        QTest::addColumn<bool>("equal");

        QTest::newRow("empty = 0") << Cell() << Cell(0) << true;
        QTest::newRow("empty = \"\"") << Cell() << Cell("") << true;
        QTest::newRow("empty = empty") << Cell() << Cell() << true;
        QTest::newRow("empty != 5") << Cell() << Cell(5) << false;
        QTest::newRow("empty != \"0\" (text against text)") << Cell() << Cell("0") << false;
        QTest::newRow("\"05\" = 5") << Cell("05") << Cell(5) << true;
        QTest::newRow("\"00\" = 0") << Cell("00") << Cell(0) << true;
        QTest::newRow("0 = \"00\"") << Cell(0) << Cell("00") << true;
        QTest::newRow("\" 5 \" = 5") << Cell(" 5 ") << Cell(5) << true;
        QTest::newRow("\"1970\" != 1971") << Cell("1970") << Cell(1971) << false;
        QTest::newRow("\"abc\" != 0") << Cell("abc") << Cell(0) << false;
        QTest::newRow("\"\" != 0 (no number in it)") << Cell("") << Cell(0) << false;
        QTest::newRow("\"5\" != \"05\" (texts exactly)") << Cell("5") << Cell("05") << false;
        QTest::newRow("case counts") << Cell("Marie") << Cell("marie") << false;
        QTest::newRow("blanks count") << Cell("Marie ") << Cell("Marie") << false;
        QTest::newRow("same text") << Cell("Zoé") << Cell("Zoé") << true;
        QTest::newRow("numbers") << Cell(-3) << Cell(-3) << true;
    }

    void comparison()
    {
        QFETCH(Cell, a);
        QFETCH(Cell, b);
        QFETCH(bool, equal);
        // Both orders are checked, so the operator must give the same answer whichever side holds
        // the text.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
    }

    void joining_data()
    {
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<QString>("joined");
        QTest::addColumn<QString>("fileLine");

        // The rows show how each kind is written to a file: a number gets a blank on each side (5
        // becomes " 5 "), a negative one only after it (-12 becomes "-12 "), and text and an empty
        // cell are written as they are.
        QTest::newRow("number") << Cell(5) << "5"
                                << " 5 ";
        QTest::newRow("zero") << Cell(0) << "0"
                              << " 0 ";
        QTest::newRow("negative") << Cell(-12) << "-12"
                                  << "-12 ";
        QTest::newRow("year") << Cell(1970) << "1970"
                              << " 1970 ";
        QTest::newRow("digit text") << Cell("05") << "05"
                                    << "05";
        QTest::newRow("name") << Cell("Zoé, Marie") << "Zoé, Marie"
                              << "Zoé, Marie";
        QTest::newRow("empty") << Cell() << ""
                               << "";
    }

    void joining()
    {
        QFETCH(Cell, cell);
        QFETCH(QString, joined);
        QFETCH(QString, fileLine);
        QCOMPARE(cell.toText(), joined);
        QCOMPARE(cell.toFileLine(), fileLine);
    }

    void fromItem_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<Cell>("expected");

        // Only an item made of digits alone becomes a number ("05" gives 5). A sign, a letter, an
        // empty item or nineteen digits keep it text.
        QTest::newRow("digits") << "05" << true << Cell(5);
        QTest::newRow("year") << "1970" << true << Cell(1970);
        QTest::newRow("empty item is a text") << "" << false << Cell("");
        QTest::newRow("sign makes a text") << "-5" << false << Cell("-5");
        QTest::newRow("letters") << "12a" << false << Cell("12a");
        QTest::newRow("marker") << "[Date RDV]" << false << Cell("[Date RDV]");
        QTest::newRow("too many digits")
            << "1234567890123456789" << false << Cell("1234567890123456789");
    }

    void fromItem()
    {
        QFETCH(QString, item);
        QFETCH(bool, isNumber);
        QFETCH(Cell, expected);
        const Cell cell = Cell::fromItem(item);
        QCOMPARE(cell.isNumber(), isNumber);
        // Using == here would accept the text "05" against the number 5 (see the comparison rows),
        // so the kind is checked through isNumber and the rest through isIdentical.
        QVERIFY(cell.isIdentical(expected));
    }
};

// Builds a main() without a GUI application, since Cell needs no display.
QTEST_GUILESS_MAIN(TestCell)
#include "tst_cell.moc"
