// SPDX-License-Identifier: GPL-3.0-or-later
// What the user does in the main window: clicks on the lines, "&Masquer", "&Configuration",
// closing it and quitting.

#include "tst_principalsupport.h"

#include <QToolTip>

class TestPrincipalCommands : public QObject
{
    Q_OBJECT

private slots:
    void init() { removeKelboFolder(); }

    void listClicks_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("doubleClick");
        QTest::addColumn<int>("row"); // -1: below the lines, nothing selected
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("List1, double click")
            << "List1" << true << 1 << QStringList{"Dans 8 jours, on fetera l'anniversaire de Léa"};
        QTest::newRow("List2, double click")
            << "List2" << true << 0
            << QStringList{"C'est l'anniversaire de <b>Zoé</b> pour ses 36 ans"};
        QTest::newRow("List3, click")
            << "List3" << false << 1
            << QStringList{"Plus que 8 jours pour : Réunion <i>annuelle</i>"};
        QTest::newRow("List1, nothing selected") << "List1" << true << -1 << QStringList{""};
        QTest::newRow("List3, nothing selected") << "List3" << false << -1 << QStringList{""};
        QTest::newRow("List1, a single click shows nothing")
            << "List1" << false << 0 << QStringList();
    }

    void listClicks()
    {
        QFETCH(QString, list);
        QFETCH(bool, doubleClick);
        QFETCH(int, row);
        QFETCH(QStringList, texts);
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        p.principal.show();
        QListWidget *box = p.list(qPrintable(list));
        const QPoint at = row >= 0 ? centreOfLine(box, row) : belowTheLines(box);
        // A double click reaches the list as a click, then the double click itself.
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, at);
        if (doubleClick) {
            p.messages.shown.clear();
            QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(p.messages.texts(), texts);
        for (const ScriptedMessages::Shown &shown : p.messages.shown)
            QCOMPARE(shown.icon, QMessageBox::Information);
    }

    // A line longer than its list keeps to the list's width, so that it is drawn cut with "…" at
    // its end and the list never scrolls sideways nor hides the lines below it; the whole line is
    // its tooltip (plain text) and what a click shows.
    void longLinesKeepToTheirList()
    {
        installDataFile(QStringLiteral("window-long-lines.ini"));
        Program p;
        p.principal.Form_Load();
        p.principal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.principal));
        int cut = 0;
        for (const char *name : {"List1", "List2", "List3"}) {
            QListWidget *list = p.list(name);
            QCOMPARE(list->textElideMode(), Qt::ElideRight);
            QVERIFY2(!list->horizontalScrollBar()->isVisible(), name);
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
            for (int row = 0; row < list->count(); ++row) {
                const QListWidgetItem *item = list->item(row);
                const QRect place = list->visualItemRect(item);
                QVERIFY2(place.left() >= 0 && place.right() < list->viewport()->width(),
                         qPrintable(item->text()));
                if (list->fontMetrics().horizontalAdvance(item->text()) > place.width())
                    ++cut;
                QCOMPARE(shownText(item->toolTip()), item->text());
            }
        }
        // The long birthday and the long appointment, and only they, do not fit.
        QCOMPARE(cut, 2);
        QCOMPARE(lines(p.list("List3")).size(), 3);

        QListWidget *list3 = p.list("List3");
        QTest::mouseClick(list3->viewport(), Qt::LeftButton, {}, centreOfLine(list3, 1));
        QCOMPARE(p.messages.texts(),
                 QStringList{QStringLiteral(
                     "Plus que 2 jours pour : Assemblée générale <i>extraordinaire</i> des "
                     "copropriétaires de la résidence des Tilleuls, salle B")});
    }

    // The whole of a cut line shows as its tooltip under the mouse, also while another window
    // is the active one, as it is during the start-up display, which leaves the keyboard where
    // it is.
    void cutLineShowsWholeUnderTheMouse()
    {
        installDataFile(QStringLiteral("window-long-lines.ini"));
        Program p;
        p.principal.Form_Load();
        p.principal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.principal));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(!p.principal.isActiveWindow());
        QListWidget *list3 = p.list("List3");
        QTest::mouseMove(list3->viewport(), centreOfLine(list3, 1));
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(shownText(QToolTip::text()),
                 QStringLiteral("Plus que 2 jours pour : Assemblée générale <i>extraordinaire</i> "
                                "des copropriétaires de la résidence des Tilleuls, salle B"));
        QToolTip::hideText();
    }

    void masquerAfterStart()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(!p.principal.isVisible());
        QVERIFY(p.tray.trayIcon().isVisible());
        QVERIFY(p.state.HideRequested);
    }

    void configurationCommand()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        p.principal.show();
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QTest::mouseClick(p.control<QPushButton>("Command1"), Qt::LeftButton);
        QCOMPARE(configuration.count(), 1);
        QVERIFY(p.principal.isVisible());
    }

    void closingTheWindowEndsTheProgram()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        p.principal.show();
        QSignalSpy quit(&p.principal, &Principal::quitRequested);
        QVERIFY(p.principal.close());
        QCOMPARE(quit.count(), 1);
        QVERIFY(!p.tray.trayIcon().isVisible());
    }

    // Quitting during the start-up wait ends it and sets no icon up.
    void quitDuringTheWait()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 59);
        Program p;
        QSignalSpy quit(&p.principal, &Principal::quitRequested);
        QTimer::singleShot(200, &p.principal, [&] { p.principal.close(); });
        QElapsedTimer clock;
        clock.start();
        p.principal.Form_Load();
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(quit.count(), 1);
        QVERIFY(!p.tray.isSetUp());
        QVERIFY(!p.tray.trayIcon().isVisible());
    }
};

QTEST_MAIN(TestPrincipalCommands)
#include "tst_principalcommands.moc"
