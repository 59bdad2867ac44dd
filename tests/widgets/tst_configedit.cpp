// SPDX-License-Identifier: GPL-3.0-or-later
// Adding and deleting entries in the configuration window: the input checks and their messages,
// the key filters of the boxes, cancelling, and deleting the entry shown.
#include "data/datafile.h"
#include "data/editortables.h"
#include "tst_configsupport.h"

#include <QClipboard>

namespace
{
// A table as "name/day/month/year" lines, a number written as #5 to tell it from a text.
QStringList lines(const EntryTable &table)
{
    // Each entry becomes "name/day/month/year". The result is one line per entry, in table order,
    // and an empty table gives an empty list. Tests compare these lists before and after an action
    // to see exactly what was stored or removed.
    QStringList out;
    // A '#' in front of number cells keeps a number apart from the same text. For example, an
    // empty year stored as the number 0 reads "#0" (as in "Paul/2/1/#0"), while a text year would
    // read "1990".
    const auto text = [](const Cell &c) {
        return (c.isNumber() ? QStringLiteral("#") : QString()) + c.toText();
    };
    // The table is addressed from 1 through count(), so the loop starts at 1 and includes count().
    for (int i = 1; i <= table.count(); ++i) {
        const Entry &e = table.at(i);
        out.append(QStringList{text(e.name), text(e.day), text(e.month), text(e.year)}.join(u'/'));
    }
    return out;
}

// The add button, delete button and bar of a table's tab.
struct Controls {
    // Object name of the button whose caption is "Ajouter" while browsing and "Ok" during an add.
    // Clicking it during an add confirms the entry.
    const char *add;
    // Object name of the button whose caption is "Supprimer" while browsing, where it deletes the
    // entry shown. During an add its caption is "Annuler" and it cancels the add.
    const char *remove;
    // Object name of the scroll bar whose value picks the entry shown. Tests expect its maximum to
    // follow the table's count.
    const char *bar;
};

// Tab 1 is the birthday table; any other value gives the appointment table's controls.
Controls controlsOf(int tab)
{
    return tab == 1 ? Controls{"Command1", "Command2", "HScroll1"}
                    : Controls{"Command3", "Command4", "HScroll2"};
}
} // namespace

// Each slot builds its own ConfigHarness and opens a fixture, so no test sees another's window,
// messages or file. The _data slots feed rows through QFETCH/QTEST, and every row runs the
// matching slot once.
class TestConfigEdit : public QObject
{
    Q_OBJECT

private:
    // The window is browsing on tab: captions back, boxes locked, the buttons and bar on.
    static void verifyBrowsing(const ConfigHarness &h, int tab)
    {
        // Shared check after an add, a cancel or a delete ends: the window must be back in
        // browsing mode for the given tab.
        const Controls c = controlsOf(tab);
        QCOMPARE(h.button(c.add)->text(), QStringLiteral("Ajouter"));
        QCOMPARE(h.button(c.remove)->text(), QStringLiteral("Supprimer"));
        // All eight entry boxes of both tables must be locked, not just the tab's own four.
        for (const char *name :
             {"Text1", "Text2", "Text3", "Text4", "Text5", "Text7", "Text8", "Text9"})
            QVERIFY2(h.box(name)->isReadOnly(), name);
        // Both of these are enabled while browsing; startingAnAdd expects both disabled once an
        // add begins.
        QVERIFY(h.button("Command5")->isEnabled());
        QVERIFY(h.button("Command6")->isEnabled());
        QVERIFY(h.bar(c.bar)->isEnabled());
        // editLock reads "-" when no add is open; during an add it holds the tab number (see
        // startingAnAdd).
        QCOMPARE(editLock(*h.window), QStringLiteral("-"));
    }

private slots:
    // Both tables are tried on a fixture with entries and on one with none, so an add is shown to
    // start the same way on an empty table.
    void startingAnAdd_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("fixtureName");
        QTest::newRow("birthday") << 1 << "example.ini";
        QTest::newRow("appointment") << 2 << "example.ini";
        QTest::newRow("birthday, empty table") << 1 << "settings-only.ini";
        QTest::newRow("appointment, empty table") << 2 << "settings-only.ini";
    }

    void startingAnAdd()
    {
        QFETCH(int, tab);
        QFETCH(QString, fixtureName);
        ConfigHarness h;
        h.open(fixtureName);
        const Controls c = controlsOf(tab);
        h.startAdd(tab);

        // This tab's boxes in their focus order: name, day, month, year. For tab 1 that is Text2,
        // Text4, Text3, Text5, matching the moves seen in keyFilters.
        const QStringList mine = tab == 1 ? QStringList{"Text2", "Text4", "Text3", "Text5"}
                                          : QStringList{"Text1", "Text7", "Text8", "Text9"};
        const QStringList others = tab == 1 ? QStringList{"Text1", "Text7", "Text8", "Text9"}
                                            : QStringList{"Text2", "Text4", "Text3", "Text5"};
        for (const QString &name : mine) {
            // Each of this tab's boxes is unlocked and cleared for the new entry.
            QVERIFY(!h.box(qPrintable(name))->isReadOnly());
            QVERIFY(h.box(qPrintable(name))->text().isEmpty());
        }
        // The other table's boxes stay locked during the add.
        for (const QString &name : others)
            QVERIFY(h.box(qPrintable(name))->isReadOnly());
        QCOMPARE(h.button(c.add)->text(), QStringLiteral("Ok"));
        QCOMPARE(h.button(c.remove)->text(), QStringLiteral("Annuler"));
        QVERIFY(h.button(c.remove)->isEnabled());
        QVERIFY(!h.button("Command5")->isEnabled());
        QVERIFY(!h.button("Command6")->isEnabled());
        QVERIFY(!h.bar(c.bar)->isEnabled());
        // The lock names the tab being added to, e.g. "2" for an appointment.
        QCOMPARE(editLock(*h.window), QString::number(tab));
        // The add starts with the caret in the name box.
        QCOMPARE(h.focusName(), mine[0]);

        // Tab walks this table's boxes in order; the other table's boxes are not tab stops.
        for (int i = 1; i < 4; ++i) {
            // The key goes to whatever widget has focus, so three presses walk from mine[0] to
            // mine[3] and each step is checked.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(h.focusName(), mine[i]);
        }
        // The other table's boxes must have no TabFocus bit, or Tab could leave the add's boxes.
        for (const QString &name : others)
            QVERIFY(!(h.box(qPrintable(name))->focusPolicy() & Qt::TabFocus));
    }

    // Each row starts an add on the given tab, puts focus in the start box, types keys, then
    // checks all four boxes and where focus ended.
    void keyFilters_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("boxes"); // name|day|month|year afterwards
        QTest::addColumn<QString>("focus");

        // One digit leaves focus in the day box; a second digit moves it to the month.
        QTest::newRow("one digit stays") << 1 << "Text4"
                                         << "1"
                                         << "|1||"
                                         << "Text4";
        QTest::newRow("second digit: focus to the month") << 1 << "Text4"
                                                          << "15"
                                                          << "|15||"
                                                          << "Text3";
        // After the day is full, the next digit lands in the month: "153" gives day 15 and month
        // 3.
        QTest::newRow("third digit goes to the month") << 1 << "Text4"
                                                       << "153"
                                                       << "|15|3|"
                                                       << "Text3";
        // A whole date can be typed without Tab: "15031970" splits into 15, 03 and 1970, and focus
        // ends in the year.
        QTest::newRow("a whole date in one go") << 1 << "Text4"
                                                << "15031970"
                                                << "|15|03|1970"
                                                << "Text5";
        // After four digits the year box takes no more: "197012" leaves 1970 and focus stays put.
        QTest::newRow("year holds four digits") << 1 << "Text5"
                                                << "197012"
                                                << "|||1970"
                                                << "Text5";
        QTest::newRow("a letter is refused") << 1 << "Text4"
                                             << "a"
                                             << "|||"
                                             << "Text4";
        // A refused key still moves focus on from a part-filled day: "1a" keeps "1" and focus goes
        // to the month.
        QTest::newRow("a refused key still moves on") << 1 << "Text4"
                                                      << "1a"
                                                      << "|1||"
                                                      << "Text3";
        // Backspace in the day box erases the digit and also moves focus on.
        QTest::newRow("backspace erases and moves on") << 1 << "Text4"
                                                       << "1\b"
                                                       << "|||"
                                                       << "Text3";
        // In the year box, Backspace erases one digit without moving focus: "19" then Backspace
        // leaves "1".
        QTest::newRow("backspace in the year") << 1 << "Text5"
                                               << "19\b"
                                               << "|||1"
                                               << "Text5";
        // Dash, slash, blank and dot are dropped while the digits are kept, so "1-9/7 .0" gives
        // 1970.
        QTest::newRow("punctuation is refused") << 1 << "Text5"
                                                << "1-9/7 .0"
                                                << "|||1970"
                                                << "Text5";
        // Enter moves on even when the day holds a single digit.
        QTest::newRow("Enter in a date box with one digit") << 1 << "Text4"
                                                            << "1\r"
                                                            << "|1||"
                                                            << "Text3";
        // Enter in the name box jumps to the day box.
        QTest::newRow("Enter in the name box") << 1 << "Text2"
                                               << "Jean\r"
                                               << "Jean|||"
                                               << "Text4";
        // The name box has no filter; commas, accents, blanks and digits all stay.
        QTest::newRow("name box takes any character") << 1 << "Text2"
                                                      << "Dupont, Éloïse 2e"
                                                      << "Dupont, Éloïse 2e|||"
                                                      << "Text2";
        // The appointment boxes are Text7, Text8 and Text9, and "070620" splits into 07, 06 and
        // 20.
        QTest::newRow("appointment date in one go") << 2 << "Text7"
                                                    << "070620"
                                                    << "|07|06|20"
                                                    << "Text9";
        // A refused key in a part-filled month moves focus to the year.
        QTest::newRow("appointment month moves on") << 2 << "Text8"
                                                    << "1x"
                                                    << "||1|"
                                                    << "Text9";
        // The letter is dropped in the middle of the year: "2o26" becomes "226".
        QTest::newRow("appointment year refuses letters") << 2 << "Text9"
                                                          << "2o26"
                                                          << "|||226"
                                                          << "Text9";
        // Enter in the appointment text box jumps to its day box, Text7.
        QTest::newRow("Enter in the appointment text") << 2 << "Text1"
                                                       << "Dîner\r"
                                                       << "Dîner|||"
                                                       << "Text7";
    }

    // Focus is set directly on the start box instead of being reached by Tab, so each filter is
    // tested on its own.
    void keyFilters()
    {
        QFETCH(int, tab);
        QFETCH(QString, start);
        QFETCH(QString, keys);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.startAdd(tab);
        h.box(qPrintable(start))->setFocus();
        typeKeys(keys);
        // The shown string is "name|day|month|year" for the given tab's four boxes.
        QTEST(tab == 1 ? h.birthdayShown() : h.appointmentShown(), "boxes");
        QTEST(h.focusName(), "focus");
    }

    // Enter in the name box selects the whole day, so that typing replaces it.
    void enterSelectsTheDay_data()
    {
        // One row per table; the name and day boxes differ between the two.
        QTest::addColumn<int>("tab");
        QTest::newRow("birthday") << 1;
        QTest::newRow("appointment") << 2;
    }

    // The day is typed first so that it already holds "12" when Enter is pressed in the name box.
    void enterSelectsTheDay()
    {
        QFETCH(int, tab);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.startAdd(tab);
        QLineEdit *name = h.box(tab == 1 ? "Text2" : "Text1");
        QLineEdit *day = h.box(tab == 1 ? "Text4" : "Text7");
        day->setFocus();
        typeKeys(QStringLiteral("12"));
        name->setFocus();
        typeKeys(QStringLiteral("Jo\r"));
        // Enter in the name box must move focus to the day box and select its whole text.
        QCOMPARE(QApplication::focusWidget(), day);
        QCOMPARE(day->selectedText(), QStringLiteral("12"));
        // Typing over the selection replaces it, giving "3" and not "123".
        typeKeys(QStringLiteral("3"));
        QCOMPARE(day->text(), QStringLiteral("3"));
    }

    // Pasting cannot bring in what typing could not.
    void pasteKeepsToDigits_data()
    {
        // "how" picks the paste path and "day" is the expected box text afterwards.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("day");

        // Every case runs twice: once through the box's paste() slot and once through the Ctrl+V
        // key.
        for (const char *how : {"menu", "Ctrl+V"}) {
            const QByteArray tag = QByteArray(how) + ": ";
            // Letters are refused, so the box stays empty.
            QTest::newRow(tag + "letters") << how << "ab"
                                           << "";
            // A paste mixing digits and letters is refused as a whole, not filtered; "1a" leaves
            // the box empty rather than "1".
            QTest::newRow(tag + "digits and letters") << how << "1a"
                                                      << "";
            QTest::newRow(tag + "digits") << how << "12"
                                          << "12";
            // Cut to the box's two characters first, which leaves digits only.
            QTest::newRow(tag + "a date with slashes") << how << "15/03"
                                                       << "15";
            // Cut to two characters, "1/03" becomes "1/", which still holds a slash, so nothing is
            // pasted.
            QTest::newRow(tag + "a slash within two characters") << how << "1/03"
                                                                 << "";
        }
    }

    // Only tab 1's day box is tried; the appointment day box is not covered here.
    void pasteKeepsToDigits()
    {
        QFETCH(QString, how);
        QFETCH(QString, clipboard);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.startAdd(1);
        QLineEdit *day = h.box("Text4");
        day->setFocus();
        // The system clipboard is set so that both paste paths read the same text.
        QApplication::clipboard()->setText(clipboard);
        if (how == QLatin1String("menu"))
            day->paste();
        else
            QTest::keyClick(day, Qt::Key_V, Qt::ControlModifier);
        QTEST(day->text(), "day");
    }

    // A name or text pasted from elsewhere (an e-mail, a page) becomes one line: every line
    // break and control character one blank, so that the saved file reads back the same entries
    // and nothing more.
    void pasteMakesOneLine_data()
    {
        // Each row pastes into the name or text box of the given tab and checks the box's text and
        // caret, then saves the file and reads it back.
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("before"); // in the box, the caret at its middle
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("name");

        // Builds a QString from UTF-16 code units. This lets rows hold characters such as NUL,
        // which would end a plain char string literal.
        const auto text = [](std::initializer_list<char16_t> chars) {
            QString out;
            for (char16_t c : chars)
                out += QChar(c);
            return out;
        };
        for (const char *how : {"Ctrl+V", "menu"}) {
            const QByteArray tag = QByteArray(how) + ": ";
            // Every line break becomes one blank, so five record lines become one name with four
            // blanks.
            QTest::newRow(tag + "a record's lines") << how << 1 << ""
                                                    << "Réunion\n14\n12\n2026\nFantôme"
                                                    << "Réunion 14 12 2026 Fantôme";
            // CR LF counts as one break, so the two breaks in "\r\n\r\n" give two blanks, not
            // four.
            QTest::newRow(tag + "an empty line, CR LF") << how << 2 << ""
                                                        << "Copie\r\n\r\nd un mail"
                                                        << "Copie  d un mail";
            // A lone CR and a CR LF pair each become a single blank.
            QTest::newRow(tag + "CR alone, CR LF") << how << 1 << ""
                                                   << "a\rb\r\nc"
                                                   << "a b c";
            // The paste goes in at the caret. "Début" has 5 characters, so the caret is at 2, and
            // "Dé" + "x y" + "but" gives "Déx ybut".
            QTest::newRow(tag + "into a text, the caret after it") << how << 2 << "Début"
                                                                   << "x\ny"
                                                                   << "Déx ybut";
        }
        // Tab, vertical tab and form feed each become one blank; this row and the ones below use
        // Ctrl+V only.
        QTest::newRow("tab, VT, FF") << "Ctrl+V" << 1 << ""
                                     << "a\tb\vc\fd"
                                     << "a b c d";
        // NEL and the Unicode line and paragraph separators count as line breaks too.
        QTest::newRow("NEL, line and paragraph separators")
            << "Ctrl+V" << 2 << "" << text({u'a', 0x85, u'b', 0x2028, u'c', 0x2029, u'd'})
            << "a b c d";
        // Other control characters, C0 and C1 alike, are blanked the same way.
        QTest::newRow("NUL, ESC, DEL and a C1 control")
            << "Ctrl+V" << 1 << "" << text({u'a', 0, u'b', 0x1b, u'c', 0x7f, u'd', 0x9b, u'e'})
            << "a b c d e";
        // Text with no break or control character, guillemets and accents included, is pasted
        // unchanged.
        QTest::newRow("one line stays as it is") << "Ctrl+V" << 1 << ""
                                                 << "Dupont, Éloïse « Lolo »"
                                                 << "Dupont, Éloïse « Lolo »";
    }

    void pasteMakesOneLine()
    {
        QFETCH(QString, how);
        QFETCH(int, tab);
        QFETCH(QString, before);
        QFETCH(QString, clipboard);
        QFETCH(QString, name);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.startAdd(tab);
        // The rest of the entry gets a valid date (2 January 1990) so the add can be confirmed
        // after the paste.
        h.fill(tab, before, QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("1990"));
        QLineEdit *box = h.box(tab == 1 ? "Text2" : "Text1");
        box->setFocus();
        // The caret goes to the middle of the old text (integer halving), which is where the paste
        // is inserted.
        box->setCursorPosition(int(before.size() / 2));
        QApplication::clipboard()->setText(clipboard);
        // This confirms the clipboard holds exactly the row's text, so a wrong result cannot come
        // from the clipboard itself.
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        if (how == QLatin1String("menu"))
            box->paste();
        else
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), name);
        // The caret must end just after the pasted text. For the "Début" row: 2 + (8 − 5) = 5.
        QCOMPARE(box->cursorPosition(), int(before.size() / 2) + int(name.size() - before.size()));
        // Enter still moves on to the day box.
        QTest::keyClick(box, Qt::Key_Return);
        // A pasted line must not disturb Enter's move to the day box.
        QCOMPARE(h.focusName(), QString::fromLatin1(tab == 1 ? "Text4" : "Text7"));
        // Confirming the add must show no message, so the cleaned name passes the checks.
        h.button(controlsOf(tab).add)->click();
        QVERIFY2(h.messages.shown.isEmpty(), qPrintable(h.messages.texts().join(u'\n')));

        h.saveWithYes();
        // The saved file is read back fresh, so the test checks what was written, not the window's
        // memory.
        const EditorTables saved = LoadEditorTables(readAll(h.path()));
        const EntryTable &table = tab == 1 ? saved.BirthdayTable : saved.AppointmentTable;
        // The fixture holds one entry in each table (see addRefusals), so three in total means the
        // paste added no extra entry.
        QCOMPARE(saved.BirthdayTable.count() + saved.AppointmentTable.count(), 3);
        // The new entry is second in its table and its name reads back exactly as it was shown in
        // the box.
        QCOMPARE(table.at(2).name.toText(), name);
        // The day typed as "2" reads back from the file as "02".
        QCOMPARE(table.at(2).day.toText(), QStringLiteral("02"));
    }

    // Each row tries one add with a year of 1990 and expects one refusal message, with focus on
    // the box at fault.
    void addRefusals_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("day");
        QTest::addColumn<QString>("month");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");

        QTest::newRow("no name") << 1 << ""
                                 << "15"
                                 << "03" << Refusal::NoName << "Text2";
        // A name made only of blanks counts as no name.
        QTest::newRow("blanks only") << 1 << "   "
                                     << "15"
                                     << "03" << Refusal::NoName << "Text2";
        QTest::newRow("no day") << 1 << "Paul"
                                << ""
                                << "03" << Refusal::BadDay << "Text4";
        // An empty day, 0, 00 and 32 are all outside 1 to 31 and give BadDay.
        QTest::newRow("day 0") << 1 << "Paul"
                               << "0"
                               << "03" << Refusal::BadDay << "Text4";
        QTest::newRow("day 00") << 1 << "Paul"
                                << "00"
                                << "03" << Refusal::BadDay << "Text4";
        QTest::newRow("day 32") << 1 << "Paul"
                                << "32"
                                << "03" << Refusal::BadDay << "Text4";
        QTest::newRow("no month") << 1 << "Paul"
                                  << "15"
                                  << "" << Refusal::BadMonth << "Text3";
        // An empty month, 0 and 13 give BadMonth, with focus on the month box (Text3).
        QTest::newRow("month 0") << 1 << "Paul"
                                 << "15"
                                 << "0" << Refusal::BadMonth << "Text3";
        QTest::newRow("month 13") << 1 << "Paul"
                                  << "15"
                                  << "13" << Refusal::BadMonth << "Text3";
        // A day past the month's length gives NoSuchDay and focus goes back to the day box, not
        // the month.
        QTest::newRow("31 April") << 1 << "Paul"
                                  << "31"
                                  << "04" << Refusal::NoSuchDay << "Text4";
        QTest::newRow("30 February") << 1 << "Paul"
                                     << "30"
                                     << "2" << Refusal::NoSuchDay << "Text4";
        QTest::newRow("31 November") << 1 << "Paul"
                                     << "31"
                                     << "11" << Refusal::NoSuchDay << "Text4";
        // With every field wrong, the name is reported first.
        QTest::newRow("the name is checked first") << 1 << ""
                                                   << "32"
                                                   << "13" << Refusal::NoName << "Text2";
        // With the day and month both wrong, the day is reported before the month.
        QTest::newRow("then the day") << 1 << "Paul"
                                      << "32"
                                      << "13" << Refusal::BadDay << "Text4";
        // The appointment rows follow the same order, using the appointment boxes Text1, Text7 and
        // Text8.
        QTest::newRow("appointment: no text") << 2 << " "
                                              << "15"
                                              << "03" << Refusal::NoName << "Text1";
        QTest::newRow("appointment: day 32") << 2 << "RDV"
                                             << "32"
                                             << "03" << Refusal::BadDay << "Text7";
        QTest::newRow("appointment: month 13") << 2 << "RDV"
                                               << "1"
                                               << "13" << Refusal::BadMonth << "Text8";
        QTest::newRow("appointment: 31 June") << 2 << "RDV"
                                              << "31"
                                              << "06" << Refusal::NoSuchDay << "Text7";
    }

    // After the refusal the add must stay open with the typed text kept, and a corrected entry
    // must then go through.
    void addRefusals()
    {
        QFETCH(int, tab);
        QFETCH(QString, name);
        QFETCH(QString, day);
        QFETCH(QString, month);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.add(tab, name, day, month, QStringLiteral("1990"));

        // Exactly one message, and an information message, not a yes/no question.
        QCOMPARE(h.messages.shown.size(), 1);
        QTEST(h.messages.shown[0].text, "message");
        QVERIFY(!h.messages.shown[0].question);
        QTEST(h.focusName(), "focus");
        // The add goes on: nothing stored, the typed text still there.
        QCOMPARE(h.window->birthdays().count(), 1);
        QCOMPARE(h.window->appointments().count(), 1);
        QCOMPARE(h.button(controlsOf(tab).add)->text(), QStringLiteral("Ok"));
        QCOMPARE(editLock(*h.window), QString::number(tab));
        QCOMPARE(h.box(tab == 1 ? "Text2" : "Text1")->text(), name);

        // Put right, the same add goes through.
        h.fill(tab, QStringLiteral("Paul"), QStringLiteral("28"), QStringLiteral("02"),
               QStringLiteral("1990"));
        // The second confirm shows no new message, so the count stays 1, and the entry is stored.
        h.button(controlsOf(tab).add)->click();
        QCOMPARE(h.messages.shown.size(), 1);
        QCOMPARE((tab == 1 ? h.window->birthdays() : h.window->appointments()).count(), 2);
    }

    // A year of birth is unknown (empty or 0) or a real one: four digits, not after this year as
    // the windows' clock tells it. An appointment's year is free.
    void yearOfBirth_data()
    {
        // thisYear sets the harness clock, and "accepted" tells whether the add goes through.
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("thisYear");
        QTest::addColumn<QString>("year");
        QTest::addColumn<bool>("accepted");

        // An empty year, "0" and "0000" all count as unknown and are accepted.
        QTest::newRow("none") << 1 << 2026 << "" << true;
        QTest::newRow("0") << 1 << 2026 << "0" << true;
        QTest::newRow("0000") << 1 << 2026 << "0000" << true;
        // 1000 is the lowest year accepted, and the current year is the highest.
        QTest::newRow("1000") << 1 << 2026 << "1000" << true;
        QTest::newRow("this year") << 1 << 2026 << "2026" << true;
        // "0999" has four characters but a value below 1000, so it is refused like "999".
        QTest::newRow("999") << 1 << 2026 << "999" << false;
        QTest::newRow("0999") << 1 << 2026 << "0999" << false;
        QTest::newRow("1") << 1 << 2026 << "1" << false;
        QTest::newRow("next year") << 1 << 2026 << "2027" << false;
        QTest::newRow("9999") << 1 << 2026 << "9999" << false;
        // The upper limit follows the clock: 2030 passes when the clock says 2031 and fails when
        // it says 2029.
        QTest::newRow("a later clock takes a later year") << 1 << 2031 << "2030" << true;
        QTest::newRow("an earlier clock refuses it") << 1 << 2029 << "2030" << false;
        // Appointment years have no limit, so 1 and 9999 both pass.
        QTest::newRow("appointment: 1") << 2 << 2026 << "1" << true;
        QTest::newRow("appointment: next year") << 2 << 2026 << "2027" << true;
        QTest::newRow("appointment: 9999") << 2 << 2026 << "9999" << true;
    }

    void yearOfBirth()
    {
        QFETCH(int, tab);
        QFETCH(int, thisYear);
        QFETCH(QString, year);
        QFETCH(bool, accepted);
        ConfigHarness h;
        // The clock is set before the window opens; the refusal message and the upper limit both
        // use this year.
        h.clock.date = QDate(thisYear, 3, 12);
        h.open(QStringLiteral("example.ini"));
        h.add(tab, QStringLiteral("Paul"), QStringLiteral("2"), QStringLiteral("1"), year);
        const EntryTable &table = tab == 1 ? h.window->birthdays() : h.window->appointments();
        if (accepted) {
            QVERIFY2(h.messages.shown.isEmpty(), qPrintable(h.messages.texts().join(u'\n')));
            QCOMPARE(table.count(), 2);
            verifyBrowsing(h, tab);
            return;
        }
        // The message names the clock's year, built by Refusal::badBirthYear.
        QCOMPARE(h.messages.texts(), QStringList{Refusal::badBirthYear(thisYear)});
        QVERIFY(!h.messages.shown[0].question);
        // Only birthday rows are refused, so the checks from here on name tab 1's controls (Text5,
        // Command1) directly.
        QCOMPARE(h.focusName(), QStringLiteral("Text5"));
        QCOMPARE(table.count(), 1);
        QCOMPARE(h.button("Command1")->text(), QStringLiteral("Ok"));
        QCOMPARE(editLock(*h.window), QStringLiteral("1"));
        // The refused year stays in the box so it can be corrected.
        QCOMPARE(h.box("Text5")->text(), year);

        // Put right, the same add goes through.
        h.fill(tab, QStringLiteral("Paul"), QStringLiteral("2"), QStringLiteral("1"),
               QString::number(thisYear));
        // Confirming the corrected entry adds no second message, and the table grows to two.
        h.button("Command1")->click();
        QCOMPARE(h.messages.shown.size(), 1);
        QCOMPARE(table.count(), 2);
    }

    // "position" is the bar value before the add, "barAfter" its value after, and "shown" what the
    // boxes show once the add is done.
    void addAccepts_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("position"); // of the bar before the add
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("barAfter");
        QTest::addColumn<QString>("shown");

        // Birthdays: the bar goes to the new entry.
        QTest::newRow("29 February")
            << "example.ini" << 1 << 1 << QStringList{"Léa", "29", "02", "2000"} << "Léa/29/02/2000"
            << 2 << "Léa|29|02|2000";
        QTest::newRow("no year is stored as the number 0")
            << "example.ini" << 1 << 1 << QStringList{"Paul", "2", "1", ""} << "Paul/2/1/#0" << 2
            << "Paul|2|1|????";
        // duplicates.ini holds three birthdays, so the new one goes to position 4 and the bar
        // moves there.
        QTest::newRow("commas and accents kept whole")
            << "duplicates.ini" << 1 << 2 << QStringList{"Dupont, Éloïse", "31", "12", "1999"}
            << "Dupont, Éloïse/31/12/1999" << 4 << "Dupont, Éloïse|31|12|1999";
        QTest::newRow("first entry: the boxes keep what was typed")
            << "settings-only.ini" << 1 << 1 << QStringList{"Zoé", "5", "3", ""} << "Zoé/5/3/#0"
            << 1 << "Zoé|5|3|";
        // Appointments: the bar steps on by one from where it stood.
        QTest::newRow("appointment, bar at 1")
            << "duplicates.ini" << 2 << 1 << QStringList{"Banque", "12", "3", "2026"}
            << "Banque/12/3/2026" << 2 << "Dentiste|02|06|2027";
        // From the last position, one step on lands on the new entry, the fourth.
        QTest::newRow("appointment, bar at the end")
            << "duplicates.ini" << 2 << 3 << QStringList{"Banque", "12", "3", ""}
            << "Banque/12/3/#0" << 4 << "Banque|12|3|????";
        QTest::newRow("first appointment")
            << "settings-only.ini" << 2 << 1 << QStringList{"Dîner", "7", "1", "2027"}
            << "Dîner/7/1/2027" << 1 << "Dîner|7|1|2027";
    }

    // Checks that the entry is appended, the earlier ones are left as they were, the bar range
    // follows the count, and browsing resumes.
    void addAccepts()
    {
        QFETCH(QString, fixtureName);
        QFETCH(int, tab);
        QFETCH(int, position);
        QFETCH(QStringList, typed);
        ConfigHarness h;
        h.open(fixtureName);
        const Controls c = controlsOf(tab);
        const EntryTable &table = tab == 1 ? h.window->birthdays() : h.window->appointments();
        // A snapshot taken before the add, used to show the existing entries are neither reordered
        // nor changed.
        const QStringList before = lines(table);
        h.bar(c.bar)->setValue(position);

        h.add(tab, typed[0], typed[1], typed[2], typed[3]);
        QVERIFY2(h.messages.shown.isEmpty(), qPrintable(h.messages.texts().join(u'\n')));
        // New entries go last; the table is not sorted on add.
        QTEST(lines(table).constLast(), "stored");
        QCOMPARE(lines(table).mid(0, before.size()), before);
        // The bar's maximum must equal the new count.
        QCOMPARE(h.bar(c.bar)->maximum(), table.count());
        QTEST(h.bar(c.bar)->value(), "barAfter");
        QTEST(tab == 1 ? h.birthdayShown() : h.appointmentShown(), "shown");
        QVERIFY(h.button(c.remove)->isEnabled());
        verifyBrowsing(h, tab);
    }

    // "shown" is what the boxes show after the cancel; an empty table shows four empty boxes.
    void cancel_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("shown");

        QTest::newRow("birthday, entry 2 shown again")
            << "duplicates.ini" << 1 << "Hélène|15|03|1985";
        QTest::newRow("appointment, entry 2 shown again")
            << "duplicates.ini" << 2 << "Dentiste|02|06|2027";
        QTest::newRow("empty birthday table") << "settings-only.ini" << 1 << "|||";
        QTest::newRow("empty appointment table") << "settings-only.ini" << 2 << "|||";
    }

    void cancel()
    {
        QFETCH(QString, fixtureName);
        QFETCH(int, tab);
        ConfigHarness h;
        h.open(fixtureName);
        const Controls c = controlsOf(tab);
        // Both tables are snapshotted, so a cancel that touched either one would be caught.
        const QStringList before = lines(h.window->birthdays()) + lines(h.window->appointments());
        // The bar is on entry 2 before the add, so the cancel has to bring that entry back into
        // the boxes.
        h.bar(c.bar)->setValue(2);
        h.startAdd(tab);
        h.fill(tab, QStringLiteral("Oublié"), QStringLiteral("1"), QStringLiteral("1"), QString());
        // During an add this button reads "Annuler" and cancels.
        h.button(c.remove)->click();

        verifyBrowsing(h, tab);
        QTEST(tab == 1 ? h.birthdayShown() : h.appointmentShown(), "shown");
        const bool empty =
            (tab == 1 ? h.window->birthdays() : h.window->appointments()).count() == 0;
        // The remove button is enabled only when the table has an entry to delete.
        QCOMPARE(h.button(c.remove)->isEnabled(), !empty);
        QCOMPARE(lines(h.window->birthdays()) + lines(h.window->appointments()), before);
        // A cancel asks nothing and shows nothing.
        QVERIFY(h.messages.shown.isEmpty());
    }

    // duplicates.ini holds three birthdays and three appointments. Each row picks one with the
    // bar, answers the question yes or no, and lists what remains.
    void deleting_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("shown");

        // Answering No leaves every entry and keeps entry 1 shown.
        QTest::newRow("No keeps everything")
            << 1 << 1 << false
            << QStringList{"Hélène/15/03/1970", "Hélène/15/03/1985", "Paul/02/01/00"}
            << "Hélène|15|03|1970";
        // Two entries with the same name and date: only the one shown goes.
        QTest::newRow("first of two equal entries")
            << 1 << 1 << true << QStringList{"Hélène/15/03/1985", "Paul/02/01/00"}
            << "Hélène|15|03|1985";
        // Deleting entry 2 leaves its equal twin at 1, and the entry that moves up into position 2
        // is shown.
        QTest::newRow("second of two equal entries, not the first")
            << 1 << 2 << true << QStringList{"Hélène/15/03/1970", "Paul/02/01/00"}
            << "Paul|02|01|????";
        // Deleting the last entry shows the one before it, now the last.
        QTest::newRow("the last entry: the one before is shown")
            << 1 << 3 << true << QStringList{"Hélène/15/03/1970", "Hélène/15/03/1985"}
            << "Hélène|15|03|1985";
        // The appointment after the deleted one moves into position 2 and is shown.
        QTest::newRow("appointment")
            << 2 << 2 << true << QStringList{"Dentiste/02/06/2026", "Garage/10/10/2026"}
            << "Garage|10|10|2026";
        QTest::newRow("appointment, No")
            << 2 << 3 << false
            << QStringList{"Dentiste/02/06/2026", "Dentiste/02/06/2027", "Garage/10/10/2026"}
            << "Garage|10|10|2026";
    }

    void deleting()
    {
        QFETCH(int, tab);
        QFETCH(int, position);
        QFETCH(bool, yes);
        QFETCH(QStringList, left);
        ConfigHarness h;
        h.open(QStringLiteral("duplicates.ini"));
        const Controls c = controlsOf(tab);
        // The tab widget is switched to index tab before the bar is set.
        h.tabs()->setCurrentIndex(tab);
        h.bar(c.bar)->setValue(position);
        // The queued answer is given to the confirmation question the click raises.
        h.messages.answer({yes});
        h.button(c.remove)->click();

        // Exactly one message, a yes/no question whose text depends on the table.
        QCOMPARE(h.messages.shown.size(), 1);
        QVERIFY(h.messages.shown[0].question);
        QCOMPARE(h.messages.shown[0].text,
                 tab == 1 ? QStringLiteral("Etes-vous sur de vouloir supprimer cette date "
                                           "d'anniversaire")
                          : QStringLiteral("Etes-vous sur de vouloir supprimer cette date de RDV"));
        const EntryTable &table = tab == 1 ? h.window->birthdays() : h.window->appointments();
        QCOMPARE(lines(table), left);
        // The bar's maximum follows the count after the delete, or stays the same after No.
        QCOMPARE(h.bar(c.bar)->maximum(), table.count());
        QTEST(tab == 1 ? h.birthdayShown() : h.appointmentShown(), "shown");
        QVERIFY(h.button(c.remove)->isEnabled());
        verifyBrowsing(h, tab);
    }

    void deletingTheOnlyEntry_data()
    {
        QTest::addColumn<int>("tab");
        QTest::newRow("birthday") << 1;
        QTest::newRow("appointment") << 2;
    }

    // example.ini holds one entry per table, so one confirmed delete empties the tab's table.
    void deletingTheOnlyEntry()
    {
        QFETCH(int, tab);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        const Controls c = controlsOf(tab);
        h.messages.answer({true});
        h.button(c.remove)->click();

        QCOMPARE((tab == 1 ? h.window->birthdays() : h.window->appointments()).count(), 0);
        QCOMPARE(tab == 1 ? h.birthdayShown() : h.appointmentShown(), QStringLiteral("|||"));
        // With nothing left to delete, the remove button is disabled.
        QVERIFY(!h.button(c.remove)->isEnabled());
        // The bar keeps a range of 1 to 1 on an empty table rather than dropping to 0.
        QCOMPARE(h.bar(c.bar)->maximum(), 1);
        QCOMPARE(h.bar(c.bar)->value(), 1);
        // The other table is untouched.
        QCOMPARE(tab == 1 ? h.appointmentShown() : h.birthdayShown(),
                 tab == 1 ? QStringLiteral("Dentiste|02|06|1999")
                          : QStringLiteral("Marie|15|03|1970"));
    }

    // The 1001st entry is refused with a message, before anything is typed, and nothing changes.
    void fullTableRefusesPolitely()
    {
        // The test builds a birthday file holding exactly EntryTable::Capacity entries, each named
        // N1, N2, and so on, so that the first one can be recognized.
        ConfigHarness h;
        EntryTable full;
        for (int i = 1; i <= EntryTable::Capacity; ++i)
            full.append({Cell("01"), Cell("01"), Cell("2000"), Cell(QStringLiteral("N%1").arg(i))});
        // The file is saved with default settings and no appointments; h.open() without a name
        // then opens h.path().
        QVERIFY(SaveDataFile(h.path(), Settings::defaults(), full, EntryTable()).ok);
        h.open();
        // Loading a full table raises no message.
        QCOMPARE(h.window->birthdays().count(), 1000);
        QVERIFY(h.messages.shown.isEmpty());

        // Starting an add on the full table shows the message right away and leaves the window
        // browsing, still on entry 1.
        h.startAdd(1);
        QCOMPARE(h.messages.texts(),
                 QStringList{QStringLiteral("La liste est pleine : 1000 entrées au maximum")});
        QCOMPARE(h.window->birthdays().count(), 1000);
        verifyBrowsing(h, 1);
        QCOMPARE(h.birthdayShown(), QStringLiteral("N1|01|01|2000"));

        // The other table still takes entries.
        h.add(2, QStringLiteral("Banque"), QStringLiteral("12"), QStringLiteral("3"), QString());
        QCOMPARE(h.window->appointments().count(), 1);
    }
};

// QTEST_MAIN creates the application and runs every slot with its rows. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestConfigEdit)
#include "tst_configedit.moc"
