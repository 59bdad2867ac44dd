// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration window as it opens: loading, the record view, the count popups, the tab lock,
// the layout and its texts, and files it cannot take whole.
#include "fontsize.h"
#include "tst_configsupport.h"

#include <QGroupBox>
#include <QMenu>
#include <QTabBar>

// A Qt Test class. Each private slot is a test, and a slot ending in _data supplies the rows for
// the test of the same name. Every test builds its own ConfigHarness, so each one gets a fresh
// temporary folder, fresh scripted message boxes and a fresh window, and nothing carries over from
// one test to the next.
class TestConfigView : public QObject
{
    Q_OBJECT

private slots:
    // Each row names a fixture copied into the temporary folder and gives what the window must
    // show after opening it. A row with two or more records still expects the first record of each
    // table on screen.
    void fillsFromTheFile_data()
    {
        QTest::addColumn<QString>("fixtureName");
        // Kept as text because it is compared with Label1's text as it stands; the test also
        // converts it with toInt() to check the HScroll3 position.
        QTest::addColumn<QString>("delay");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<int>("birthdays");
        QTest::addColumn<QString>("birthdayShown");
        QTest::addColumn<int>("appointments");
        QTest::addColumn<QString>("appointmentShown");
        QTest::addColumn<QString>("refusal"); // why saving is off, empty when it is on

        // One entry per table: shown at once, so that a single entry can always be seen.
        QTest::newRow("example") << "example.ini"
                                 << "5" << true << false << 1 << "Marie|15|03|1970" << 1
                                 << "Dentiste|02|06|1999"
                                 << "";
        QTest::newRow("fresh adds, padded on load")
            << "fresh-add.ini"
            << "0" << false << false << 2 << "Zoé|05|03|1970" << 1 << "Fête des rois|07|01|????"
            << "";
        // Both tables are empty here, so each record view is four empty boxes joined by bars:
        // "|||".
        QTest::newRow("settings only") << "settings-only.ini"
                                       << "12" << true << true << 0 << "|||" << 0 << "|||"
                                       << "";
        // Start-up display off with a delay above 0: the box shows what is stored.
        QTest::newRow("start-up display off")
            << "startup-off.ini"
            << "8" << false << false << 1 << "Marie|15|03|1970" << 0 << "|||"
            << "";
        // The records after the empty value are not read; a save would drop them, so it is off,
        // and the window says which lines, once, and on the save button.
        QTest::newRow("an empty value hides the rest of the section")
            << "hole.ini"
            << "5" << true << false << 1 << "Marie|15|03|1970" << 0 << "|||"
            << "Kelbo ne sait pas lire les lignes 14 à 16 et 20 à 23 du fichier de données (la "
               "première contient : « 03 »). L'enregistrement est désactivé pour n'en rien "
               "perdre.";
    }

    // h.open(fixtureName) writes the fixture, scans it for the settings the way the main window
    // would, and then shows the window.
    void fillsFromTheFile()
    {
        QFETCH(QString, fixtureName);
        ConfigHarness h;
        h.open(fixtureName);

        // QTEST fetches the row's value by column name, so these checks need no QFETCH of their
        // own.
        QTEST(h.child<QLabel>("Label1")->text(), "delay");
        QFETCH(QString, delay);
        QCOMPARE(h.bar("HScroll3")->value(), delay.toInt());
        QTEST(h.child<QCheckBox>("Check1")->isChecked(), "visible");
        QTEST(h.child<QCheckBox>("Check2")->isChecked(), "disabled");
        QTEST(h.window->birthdays().count(), "birthdays");
        QTEST(h.window->appointments().count(), "appointments");
        QTEST(h.birthdayShown(), "birthdayShown");
        QTEST(h.appointmentShown(), "appointmentShown");

        QFETCH(int, birthdays);
        QFETCH(int, appointments);
        // An empty table keeps the range 1 to 1, and its delete button is off.
        QCOMPARE(h.bar("HScroll1")->minimum(), 1);
        // qMax keeps the range at 1 to 1 for an empty table. With the settings-only row, 0
        // birthdays gives a maximum of 1, and with the duplicates fixture it would be 3.
        QCOMPARE(h.bar("HScroll1")->maximum(), qMax(birthdays, 1));
        QCOMPARE(h.bar("HScroll1")->value(), 1);
        QCOMPARE(h.bar("HScroll2")->maximum(), qMax(appointments, 1));
        QCOMPARE(h.bar("HScroll2")->value(), 1);
        // Command2 and Command4 are the delete buttons of the two tables, so each is on only when
        // its table has at least one record.
        QCOMPARE(h.button("Command2")->isEnabled(), birthdays > 0);
        QCOMPARE(h.button("Command4")->isEnabled(), appointments > 0);

        // The window always opens on tab 0, the Options page.
        QCOMPARE(h.tabs()->currentIndex(), 0);
        // While browsing, all eight record boxes are read-only. The box name is passed as the
        // failure message, so a failure says which box broke the rule.
        for (const char *name :
             {"Text1", "Text2", "Text3", "Text4", "Text5", "Text7", "Text8", "Text9"})
            QVERIFY2(h.box(name)->isReadOnly(), name);
        QFETCH(QString, refusal);
        // Saving is on exactly when the row gives no refusal.
        QCOMPARE(h.button("Command5")->isEnabled(), refusal.isEmpty());
        // The refusal also becomes the save button's tooltip: HTML-escaped and wrapped in one
        // paragraph, and empty when saving is allowed.
        QCOMPARE(h.button("Command5")->toolTip(),
                 refusal.isEmpty() ? QString()
                                   : QStringLiteral("<p>%1</p>").arg(refusal.toHtmlEscaped()));
        // Loading never leaves the window in an add.
        QCOMPARE(editLock(*h.window), QStringLiteral("-"));
        // The refusal is the only message shown, and it is shown once. A file the window can take
        // whole shows no message at all.
        QCOMPARE(h.messages.texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
    }

    // First run: no file, the defaults set by the main window, and the window opens on them.
    void withoutAFileShowsTheStatesSettings()
    {
        // Nothing is written to the temporary folder, so open() skips the scan and hands the
        // window Settings::defaults().
        ConfigHarness h;
        h.open();

        // The default delay is 5, and the label and the scroll bar must agree on it.
        QCOMPARE(h.child<QLabel>("Label1")->text(), QStringLiteral("5"));
        QCOMPARE(h.bar("HScroll3")->value(), 5);
        QVERIFY(h.child<QCheckBox>("Check1")->isChecked());
        QVERIFY(!h.child<QCheckBox>("Check2")->isChecked());
        QCOMPARE(h.window->birthdays().count(), 0);
        for (const char *name : {"HScroll1", "HScroll2"}) {
            QCOMPARE(h.bar(name)->maximum(), 1);
            QCOMPARE(h.bar(name)->value(), 1);
        }
        QVERIFY(!h.button("Command2")->isEnabled());
        QVERIFY(!h.button("Command4")->isEnabled());
        QCOMPARE(h.birthdayShown(), QStringLiteral("|||"));
        QVERIFY(h.button("Command5")->isEnabled());
        QVERIFY(h.messages.shown.isEmpty());
        // Opening the window and showing it must not create the data file.
        QVERIFY(!QFileInfo::exists(h.path()));
        // The shared state's settings are left as the defaults; opening does not change them.
        QCOMPARE(h.state.settings, Settings::defaults());
    }

    // The duplicates fixture holds three birthdays and three appointments. Two of its birthdays
    // are both "Hélène" on 15/03 and differ only by year, so these rows show that browsing keeps
    // them apart.
    void browsing_data()
    {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("shown");

        QTest::newRow("birthday 2") << "HScroll1" << 2 << "Hélène|15|03|1985";
        QTest::newRow("birthday 3, no year") << "HScroll1" << 3 << "Paul|02|01|????";
        QTest::newRow("back to birthday 1") << "HScroll1" << 1 << "Hélène|15|03|1970";
        QTest::newRow("appointment 3") << "HScroll2" << 3 << "Garage|10|10|2026";
        QTest::newRow("appointment 2") << "HScroll2" << 2 << "Dentiste|02|06|2027";
    }

    // Moves one scroll bar and checks that the matching record view follows it.
    void browsing()
    {
        QFETCH(QString, bar);
        QFETCH(int, position);
        ConfigHarness h;
        h.open(QStringLiteral("duplicates.ini"));
        QCOMPARE(h.bar("HScroll1")->maximum(), 3);
        QCOMPARE(h.bar("HScroll2")->maximum(), 3);

        QScrollBar *scroll = h.bar(qPrintable(bar));
        // setValue to the value a bar already has changes nothing. Jumping to 3 first therefore
        // means every row reaches its position by a real move: the row for 1 comes back from 3,
        // and the row for 3 arrives from 1.
        scroll->setValue(3);
        scroll->setValue(position);
        // The bar's name decides which of the two record views is read.
        QTEST(bar == QLatin1String("HScroll1") ? h.birthdayShown() : h.appointmentShown(), "shown");
    }

    // The same browsing, driven by keys sent to the focused scroll bar.
    void browsingWithTheKeyboard()
    {
        ConfigHarness h;
        h.open(QStringLiteral("duplicates.ini"));
        // HScroll1 is on the birthday tab, so that tab must be current for the bar to take the
        // focus and the keys.
        h.tabs()->setCurrentIndex(1);
        h.bar("HScroll1")->setFocus();
        // From record 1, one step right shows record 2, and End jumps to the maximum, record 3.
        QTest::keyClick(h.bar("HScroll1"), Qt::Key_Right);
        QCOMPARE(h.birthdayShown(), QStringLiteral("Hélène|15|03|1985"));
        QTest::keyClick(h.bar("HScroll1"), Qt::Key_End);
        QCOMPARE(h.birthdayShown(), QStringLiteral("Paul|02|01|????"));
    }

    // Every opening reloads from the file: edits that were not saved are gone, and no entry is
    // read twice.
    void reopeningShowsTheFileOnly()
    {
        // The window opens on the example file, which holds one birthday and one appointment.
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        // An empty year is accepted in an add, and the record reaches the table in memory, making
        // 2 birthdays.
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        QCOMPARE(h.window->birthdays().count(), 2);
        // Command6 leaves without saving. The QPointer in the harness turns null once the window
        // object is destroyed, and QTRY_VERIFY spins the event loop until that happens.
        h.button("Command6")->click();
        QTRY_VERIFY(!h.window);

        for (int opening = 0; opening < 2; ++opening) {
            // openAsIs reuses the state as it stands, with no new scan. The single birthday
            // therefore comes from the window's own load of the unchanged file, and two openings
            // in a row show that no entry is added twice.
            h.openAsIs();
            QCOMPARE(h.window->birthdays().count(), 1);
            QCOMPARE(h.window->appointments().count(), 1);
            QCOMPARE(h.bar("HScroll1")->maximum(), 1);
            QCOMPARE(h.birthdayShown(), QStringLiteral("Marie|15|03|1970"));
            // The test expects closing the window to destroy it as well.
            h.window->close();
            QTRY_VERIFY(!h.window);
        }
    }

    // Image2, the gift box, sits on the birthday tab (1) and counts birthdays; Image1, the
    // handshake, sits on the appointment tab (2) and counts appointments.
    void countPopup_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("image");
        QTest::addColumn<Qt::MouseButton>("button");
        QTest::addColumn<QString>("caption");

        QTest::newRow("gift box, left")
            << "example.ini"
            << "Image2" << Qt::LeftButton << "1 Anniversaire à souhaiter";
        QTest::newRow("gift box, right")
            << "duplicates.ini"
            << "Image2" << Qt::RightButton << "3 Anniversaire à souhaiter";
        QTest::newRow("handshake, right") << "duplicates.ini"
                                          << "Image1" << Qt::RightButton << "3 RDV à signaler";
        QTest::newRow("handshake, empty table") << "settings-only.ini"
                                                << "Image1" << Qt::LeftButton << "0 RDV à signaler";
    }

    // A press on a picture sets the caption of the one-item menu to the count of its table. Only a
    // right press also pops the menu up.
    void countPopup()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, image);
        QFETCH(Qt::MouseButton, button);
        ConfigHarness h;
        h.open(fixtureName);
        // The picture's own tab is made current so the picture can receive the mouse press.
        h.tabs()->setCurrentIndex(image == QLatin1String("Image2") ? 1 : 2);
        // The menu is found by the object name "compte", and its item by the name "combienan". The
        // popup must hold that item and nothing else.
        auto *menu = h.child<QMenu>("compte");
        auto *item = menu->findChild<QAction *>(QStringLiteral("combienan"));
        QVERIFY(item);
        QCOMPARE(menu->actions(), QList<QAction *>{item});

        // The press lands at (10, 10), inside the picture.
        QTest::mousePress(h.child(qPrintable(image)), button, {}, QPoint(10, 10));
        QTEST(item->text(), "caption");
        // Only the right button pops the menu up.
        QCOMPARE(menu->isVisible(), button == Qt::RightButton);
        // Hidden again so that an open popup does not outlive the test's window.
        menu->hide();
    }

    // The count follows the table as it is edited, not as it was loaded.
    void countPopupFollowsEdits()
    {
        // The count is taken when a picture is pressed, so an added record shows up at once: 1
        // birthday from the file plus 1 added gives "2".
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        QTest::mousePress(h.child("Image2"), Qt::LeftButton);
        QCOMPARE(h.child<QMenu>("compte")->actions().constFirst()->text(),
                 QStringLiteral("2 Anniversaire à souhaiter"));
    }

    // For each table, five ways of trying to leave its tab during an add. target is the tab a
    // mouse move aims at, and the tab a plain press must reach once the add is cancelled.
    void tabLock_data()
    {
        QTest::addColumn<int>("addTab");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("target");

        for (int addTab : {1, 2}) {
            // The other record tab: 2 for a birthday add, 1 for an appointment add.
            const int other = addTab == 1 ? 2 : 1;
            const QByteArray table = addTab == 1 ? "birthday add: " : "appointment add: ";
            QTest::newRow(table + "press on Options") << addTab << "press" << 0;
            QTest::newRow(table + "press on the other table") << addTab << "press" << other;
            QTest::newRow(table + "double click on Options") << addTab << "double click" << 0;
            QTest::newRow(table + "Ctrl+Tab") << addTab << "ctrl+tab" << other;
            QTest::newRow(table + "tab bar arrow keys") << addTab << "arrows" << 0;
        }
    }

    // Starts an add, tries to leave its tab in the row's way, and checks that the tab stays. It
    // then cancels and checks that a press now leaves.
    void tabLock()
    {
        QFETCH(int, addTab);
        QFETCH(QString, how);
        QFETCH(int, target);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.startAdd(addTab);
        // editLock reports "1" or "2" for the table being added to.
        QCOMPARE(editLock(*h.window), QString::number(addTab));

        QTabBar *bar = h.tabs()->tabBar();
        // The centre of the target tab, in the tab bar's coordinates.
        const QPoint spot = bar->tabRect(target).center();
        if (how == QLatin1String("press")) {
            QTest::mousePress(bar, Qt::LeftButton, {}, spot);
            QTest::mouseRelease(bar, Qt::LeftButton, {}, spot);
        } else if (how == QLatin1String("double click")) {
            QTest::mouseDClick(bar, Qt::LeftButton, {}, spot);
        } else if (how == QLatin1String("ctrl+tab")) {
            // Ctrl+Tab steps forward through the three tabs and wraps around. Pressed twice, it
            // would pass through both other tabs: from 1 it would go to 2 and then 0, from 2 to 0
            // and then 1. So neither step may go through.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        } else {
            // Left and then Right, so that some neighbouring tab is aimed at whichever record tab
            // is current.
            bar->setFocus();
            QTest::keyClick(bar, Qt::Key_Left);
            QTest::keyClick(bar, Qt::Key_Right);
        }
        // Whatever the move, the add's own tab is still current.
        QCOMPARE(h.tabs()->currentIndex(), addTab);

        // Once the add is cancelled the same move leaves the tab.
        h.button(addTab == 1 ? "Command2" : "Command4")->click();
        // Clicking the add's delete button ends the add and brings the window back to browsing.
        QCOMPARE(editLock(*h.window), QStringLiteral("-"));
        // A press alone, with no release, is enough for the tab bar to switch tabs.
        QTest::mousePress(bar, Qt::LeftButton, {}, spot);
        QCOMPARE(h.tabs()->currentIndex(), target);
    }

    // The control column is either "tab N" for the title of tab N, "Config" for the window title,
    // or an object name. The text is compared exactly, spacing and accents included.
    void frenchTexts_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("text");

        QTest::newRow("tab 0") << "tab 0"
                               << "Options";
        QTest::newRow("tab 1") << "tab 1"
                               << "Anniv à souhaiter";
        QTest::newRow("tab 2") << "tab 2"
                               << "Rendez-Vous";
        QTest::newRow("Frame1") << "Frame1"
                                << "Contrôle";
        QTest::newRow("Frame2") << "Frame2"
                                << "Délai";
        QTest::newRow("Frame3, two blanks") << "Frame3"
                                            << "Rendez-vous à  signaler";
        QTest::newRow("Frame4") << "Frame4"
                                << "Date à fêter";
        QTest::newRow("Check1") << "Check1"
                                << "Visible au démarrage pendant";
        QTest::newRow("Check2") << "Check2"
                                << "Désactiver Kelbo";
        QTest::newRow("Label2") << "Label2"
                                << "secondes aprés le démarrage";
        QTest::newRow("Label3") << "Label3"
                                << "R.D.V. :";
        QTest::newRow("Label4") << "Label4"
                                << "Date :";
        QTest::newRow("Label5") << "Label5"
                                << "Nom :";
        QTest::newRow("Label6") << "Label6"
                                << "Date :";
        QTest::newRow("Label9") << "Label9"
                                << "N'essayer en aucun cas de modifier le fichier source de "
                                   "Kelbo, cela pourrait entraîner la perte des données.";
        QTest::newRow("Label10") << "Label10"
                                 << "Kelbo";
        QTest::newRow("Label11") << "Label11"
                                 << "Information :";
        QTest::newRow("Frame5") << "Frame5"
                                << "Préavis";
        QTest::newRow("Check3") << "Check3"
                                << "Prévenir aussi à l'avance";
        QTest::newRow("Label12") << "Label12"
                                 << "jours avant";
        QTest::newRow("Command1") << "Command1"
                                  << "Ajouter";
        QTest::newRow("Command2") << "Command2"
                                  << "Supprimer";
        QTest::newRow("Command3") << "Command3"
                                  << "Ajouter";
        QTest::newRow("Command4") << "Command4"
                                  << "Supprimer";
        QTest::newRow("Command5") << "Command5"
                                  << "Enregistrer config";
        QTest::newRow("Command6") << "Command6"
                                  << "Quitter sans enregistrer";
        QTest::newRow("caption") << "Config"
                                 << "Configuration Kelbo";
    }

    // Looks the text up in a fixed order: tab title, window title, group box title, button text,
    // and finally label text.
    void frenchTexts()
    {
        QFETCH(QString, control);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        QString text;
        // mid(4) drops the "tab " prefix and leaves the tab index.
        if (control.startsWith(QLatin1String("tab ")))
            text = h.tabs()->tabText(control.mid(4).toInt());
        else if (control == QLatin1String("Config"))
            text = h.window->windowTitle();
        else if (auto *box = h.window->findChild<QGroupBox *>(control))
            text = box->title();
        else if (auto *button = h.window->findChild<QAbstractButton *>(control))
            text = button->text();
        else
            text = h.child<QLabel>(qPrintable(control))->text();
        // Compared with the row's text column.
        QTEST(text, "text");
    }

    // Every text fits its control whole, no two controls overlap, every control lies within its
    // parent, and the window keeps the layout's proportions.
    void layoutFitsTheTexts_data() { addFontSizeRows(); }

    // Runs once for each application font size added by addFontSizeRows.
    void layoutFitsTheTexts()
    {
        QFETCH(int, pointSize);
        // Held until the end of the test, so the window is opened and measured while this font
        // size is in force.
        const ApplicationFontSize font(pointSize);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        // The delay label is given a two-digit value, so the fit below is checked against wider
        // text than the file's single digit.
        h.window->findChild<QLabel *>(QStringLiteral("Label1"))->setText(QStringLiteral("59"));
        // Qt sizes a tab's page when the tab is first shown.
        for (int tab = h.tabs()->count() - 1; tab >= 0; --tab)
            h.tabs()->setCurrentIndex(tab);

        // controls and names are filled side by side: the widgets to check, and their names for
        // the list comparison.
        QList<QWidget *> controls;
        QStringList names;
        // findChildren walks every descendant of the window, the widgets on the tab pages
        // included.
        for (QWidget *w : h.window->findChildren<QWidget *>()) {
            // Qt's own parts (the tab row's scroll buttons, the page stack) are not ours.
            const bool ours =
                !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) &&
                !qobject_cast<QTabBar *>(w->parentWidget()) && !qobject_cast<QMenu *>(w);
            // Only named widgets that are neither Qt's own parts nor a menu are kept.
            if (ours) {
                controls.append(w);
                names.append(w->objectName());
            }
        }
        // Sorted as plain strings, which puts Label10 before Label2. The list must match exactly,
        // so a control that is added, removed or renamed fails here.
        names.sort();
        QCOMPARE(names.join(u' '),
                 QStringLiteral("Check1 Check2 Check3 Command1 Command2 Command3 Command4 "
                                "Command5 Command6 Frame1 Frame2 Frame3 Frame4 Frame5 HScroll1 "
                                "HScroll2 HScroll3 Image1 Image2 Label1 Label10 Label11 Label12 "
                                "Label2 Label3 Label4 Label5 Label6 Label9 Line1 Line2 SSTab1 "
                                "Text1 Text10 Text2 Text3 Text4 Text5 Text7 Text8 Text9"));

        // Each control is checked for three things: it lies within its parent, its content fits,
        // and it overlaps no sibling.
        for (QWidget *w : std::as_const(controls)) {
            const QByteArray name = w->objectName().toLatin1();
            // The parent's rect() and the child's geometry() are both in the parent's coordinates,
            // so contains() checks that the child lies wholly inside.
            QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), name);
            if (auto *button = qobject_cast<QAbstractButton *>(w)) {
                QVERIFY2(button->sizeHint().width() <= button->width(), name);
                QVERIFY2(button->sizeHint().height() <= button->height(), name);
            } else if (auto *label = qobject_cast<QLabel *>(w); label && !label->text().isEmpty()) {
                const QRect room = label->contentsRect();
                const int flags =
                    int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
                const QRect needed = label->fontMetrics().boundingRect(room, flags, label->text());
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(), name);
            } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
                // For a group box, only the width of its minimum size hint is checked.
                QVERIFY2(box->minimumSizeHint().width() <= box->width(), name);
            } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
                QVERIFY2(edit->minimumSizeHint().height() <= edit->height(), name);
                // The text must fit the box width minus two margins of 2 pixels on each side. A
                // 100-pixel box leaves 92 pixels for its text.
                const int room = edit->width() - 2 * 2 - 2 * 2;
                QVERIFY2(edit->fontMetrics().horizontalAdvance(edit->text()) <= room, name);
            }
            // Only controls with the same parent are compared, since their geometries share one
            // coordinate system.
            for (QWidget *other : std::as_const(controls)) {
                if (other != w && other->parentWidget() == w->parentWidget())
                    QVERIFY2(!w->geometry().intersects(other->geometry()),
                             name + " overlaps " + other->objectName().toLatin1());
            }
        }
        const QTabBar *bar = h.tabs()->tabBar();
        // The whole tab row must fit within the tab widget.
        QVERIFY(bar->sizeHint().width() <= h.tabs()->width());
        // 5175/4815 is about 1.0748. A window of 690 by 642 gives about 1.0748 and passes, because
        // the gap stays under 0.01.
        QVERIFY(qAbs(double(h.window->width()) / h.window->height() - 5175.0 / 4815) < 0.01);
        // The controls on a tab are placed from the tab control's corner, at the window's scale.
        const double pixelsPerTwip = double(h.window->width()) / 5175;
        // Frame4's top-left corner, mapped into the tab widget's coordinates, so the height of the
        // tab row counts.
        const QPoint frame = h.child("Frame4")->mapTo(h.tabs(), QPoint());
        // At 0.1333 pixels per twip, Frame4 must sit at x = 240 × 0.1333 = 32 and y = 600 × 0.1333
        // = 80, give or take one pixel for rounding.
        QVERIFY2(qAbs(frame.x() - 240 * pixelsPerTwip) <= 1,
                 qPrintable(QString::number(frame.x())));
        QVERIFY2(qAbs(frame.y() - 600 * pixelsPerTwip) <= 1,
                 qPrintable(QString::number(frame.y())));
    }

    // The gift box and the handshake on their tabs, and the gift box as the window's icon.
    void pictures()
    {
        // Checks the two pictures and the window icon.
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        for (const char *name : {"Image1", "Image2"}) {
            const QLabel *image = h.child<QLabel>(name);
            QVERIFY2(!image->pixmap().isNull(), name);
            // The picture's logical size must equal the label's size, so the image is shown at its
            // own size and is neither cut off nor stretched.
            QCOMPARE(image->pixmap().deviceIndependentSize().toSize(), image->size());
        }
        // The window must have an icon.
        QVERIFY(!h.window->windowIcon().isNull());
    }

    // A file that exists but cannot be read: the user is told, and saving stays off in this
    // window so that a save cannot replace the file with empty tables.
    void unreadableFileDisablesSaving()
    {
        // A folder is made at the data file's own path.
        ConfigHarness h;
        QVERIFY(QDir().mkpath(h.path()));
        // The path exists but is not a file, so open() hands the window the defaults, and the
        // window's own read of the file fails.
        h.open();
        QCOMPARE(h.messages.shown.size(), 1);
        QVERIFY(h.messages.shown[0].text.startsWith(
            QStringLiteral("Impossible de lire le fichier : ")));
        // The fixed prefix is 32 characters long, so a longer text means something follows it.
        QVERIFY(h.messages.shown[0].text.size() > 32);
        // The message is told as plain information, not asked as a question.
        QVERIFY(!h.messages.shown[0].question);
        QVERIFY(!h.button("Command5")->isEnabled());

        // An add still works in memory, but saving stays off and only leaving without saving is
        // possible.
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        QCOMPARE(h.window->birthdays().count(), 1);
        QVERIFY(!h.button("Command5")->isEnabled());
        QVERIFY(h.button("Command6")->isEnabled());
    }

    // The main window found that the data file cannot be saved (a read-only folder, a file where
    // the folder should be): the window keeps saving off and says why, once; a file it cannot
    // read itself is told by its own message only.
    void saveBlockedByTheMainWindow_data()
    {
        QTest::addColumn<QString>("file"); // a fixture, "" for none, "folder" for a folder
        QTest::addColumn<QString>("blocked");
        QTest::addColumn<QString>("told"); // the start of what the window says, "" for nothing
        // The window repeats this text as given. The same text is used both as the block and as
        // the expected message.
        const QString why =
            QStringLiteral("Impossible d'écrire dans le dossier /x/kelbo : permission refusée.\n"
                           "L'enregistrement de la configuration est désactivé.");
        QTest::newRow("readable file") << "example.ini" << why << why;
        QTest::newRow("first run") << "" << why << why;
        // For an unreadable file, only the read message is shown; the block's own text is not
        // shown as a second message.
        QTest::newRow("unreadable file")
            << "folder" << why << QStringLiteral("Impossible de lire le fichier");
        QTest::newRow("nothing blocked") << "example.ini"
                                         << ""
                                         << "";
    }

    // Sets up the file as the row asks and sets state.saveBlocked before opening. Then it checks
    // the messages, the save button before and after an add, and that the file bytes are
    // untouched.
    void saveBlockedByTheMainWindow()
    {
        QFETCH(QString, file);
        QFETCH(QString, blocked);
        QFETCH(QString, told);
        ConfigHarness h;
        if (file == QStringLiteral("folder"))
            QVERIFY(QDir().mkpath(h.path()));
        else if (!file.isEmpty())
            h.writeFile(fixture(file));
        // Read before opening, so that the final check shows the window wrote nothing, whatever
        // the case.
        const QByteArray before = readAll(h.path());
        // Set before open(), because the window is built from the state as it stands.
        h.state.saveBlocked = blocked;
        h.open();

        // At most one message, and none at all when nothing is blocked.
        QCOMPARE(h.messages.shown.size(), told.isEmpty() ? 0 : 1);
        if (!told.isEmpty()) {
            QVERIFY2(h.messages.shown[0].text.startsWith(told),
                     qPrintable(h.messages.shown[0].text));
            // Both messages are shown as warnings.
            QCOMPARE(h.messages.shown[0].icon, QMessageBox::Warning);
        }
        QCOMPARE(h.button("Command5")->isEnabled(), blocked.isEmpty());
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        // An add does not switch saving back on.
        QCOMPARE(h.button("Command5")->isEnabled(), blocked.isEmpty());
        QVERIFY(h.button("Command6")->isEnabled());
        // The file is byte for byte what it was before the window opened.
        QCOMPARE(readAll(h.path()), before);
    }

    // A file with more entries than a table holds: told once, the first 1000 shown, and saving
    // stays off so that the rest is never dropped from the file.
    void overfullFileDisablesSaving()
    {
        // A data file built in code: a first line, a Configuration section with three values, and
        // a birthday section of four-line records (day, month, year, name), all lines ending in
        // CRLF.
        QByteArray bytes = "Kelbodates\r\n\r\n[Configuration]\r\n 5 \r\n 1 \r\n 1 \r\n\r\n"
                           "[Date Anniversaire]\r\n";
        // 1001 birthdays, one more than the 1000 a table holds; the names run N1 to N1001.
        for (int i = 1; i <= 1001; ++i)
            bytes += "01\r\n01\r\n2000\r\nN" + QByteArray::number(i) + "\r\n";
        // Blank lines close the birthday section, and the appointment section that follows is
        // empty.
        bytes += "\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n\r\n\r\n\r\n\r\n\r\n";
        ConfigHarness h;
        h.writeFile(bytes);
        h.open();

        // One message, which mentions the 1000-entry limit.
        QCOMPARE(h.messages.shown.size(), 1);
        QVERIFY(h.messages.shown[0].text.contains(QStringLiteral("1000")));
        // The first 1000 records are loaded, and the scroll bar ranges over all of them.
        QCOMPARE(h.window->birthdays().count(), 1000);
        QCOMPARE(h.bar("HScroll1")->maximum(), 1000);
        QVERIFY(!h.button("Command5")->isEnabled());
        // Starting an add on a full table is refused with its own message, which is the last one
        // shown.
        h.startAdd(1);
        QCOMPARE(h.messages.texts().last(),
                 QStringLiteral("La liste est pleine : 1000 entrées au maximum"));
        QVERIFY(!h.button("Command5")->isEnabled());
        // The file is left exactly as it was written.
        QCOMPARE(readAll(h.path()), bytes);
    }
};

// QTEST_MAIN creates the application and runs every test slot. The moc include is needed because
// the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestConfigView)
#include "tst_configview.moc"
