// SPDX-License-Identifier: GPL-3.0-or-later
// The main window and the configuration window together, wired as the program wires them: a
// pass while the configuration window is open on a first run, the save that ends a first run
// with the start-up display that follows it, and the lists as every kind of pass shows them.
#include "config/config.h"
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/lastpass.h"
#include "desktop/configurationopener.h"
#include "files/paths.h"
#include "program.h"
#include "tst_configsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace
{
// The main window with the configuration window's opener, as the program wires them.
struct BothWindows : Program {
    ConfigurationOpener opener{state, messages, clock, principal};

    Config *config() const { return opener.window(); }

    // A whole add in the configuration window, typed through the boxes.
    void add(int tab, const QString &name, const QString &day, const QString &month,
             const QString &year)
    {
        addRecord(config(), tab, name, day, month, year);
    }
};

// Runs a step at the moment a window is shown, once.
class OnShow : public QObject
{
public:
    OnShow(QWidget *window, std::function<void()> step) : m_step(std::move(step))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_step)
            std::exchange(m_step, nullptr)();
        return false;
    }

private:
    std::function<void()> m_step;
};
} // namespace

class TestBothWindows : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts as a first run: no data folder, no day of a last pass.
    void init()
    {
        QDir(kelboFolder()).removeRecursively();
        QFile::remove(lastPassPath());
    }

    // A first run, the window open with entries added but not saved: a pass (a click on the
    // icon, a second start) sets the defaults and brings the same window forward, its tables,
    // its record view and its delay untouched, and the save writes what was typed.
    void firstRunPassKeepsTheWindowsTables_data()
    {
        QTest::addColumn<QString>("pass");
        QTest::newRow("left click on the icon") << "tray";
        QTest::newRow("a second start") << "activate";
        QTest::newRow("a pass from anywhere") << "pass";
    }

    void firstRunPassKeepsTheWindowsTables()
    {
        QFETCH(QString, pass);
        BothWindows p;
        QVERIFY(p.start());
        QPointer<Config> config = p.config();
        QVERIFY(config && config->isVisible());
        p.add(1, QStringLiteral("Zoé"), QStringLiteral("14"), QStringLiteral("03"),
              QStringLiteral("1990"));
        p.add(2, QStringLiteral("Banque"), QStringLiteral("20"), QStringLiteral("3"), QString());
        control<QScrollBar>(config, "HScroll3")->setValue(0);
        QVERIFY(p.messages.shown.isEmpty());

        p.state.settings = Settings{Cell(9), Cell(0), Cell(0)};
        if (pass == QLatin1String("tray"))
            emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        else if (pass == QLatin1String("activate"))
            p.principal.activate();
        else
            p.principal.refreshLists();

        QCOMPARE(p.state.settings, Settings::defaults());
        QVERIFY(!p.principal.isVisible());
        QCOMPARE(p.config(), config.data());
        QVERIFY(config->isVisible());
        QCOMPARE(config->birthdays().count(), 1);
        QCOMPARE(config->birthdays().at(1).name.toText(), QStringLiteral("Zoé"));
        QCOMPARE(config->appointments().count(), 1);
        QCOMPARE(control<QLineEdit>(config, "Text1")->text(), QStringLiteral("Banque"));
        QCOMPARE(control<QScrollBar>(config, "HScroll3")->value(), 0);
        QVERIFY(!control<QCheckBox>(config, "Check1")->isChecked());

        p.messages.answer({true});
        control<QPushButton>(config, "Command5")->click();
        const EditorTables saved = LoadEditorTables(readAll(dataFilePath()));
        QCOMPARE(saved.BirthdayTable.count(), 1);
        QCOMPARE(saved.BirthdayTable.at(1).name.toText(), QStringLiteral("Zoé"));
        QCOMPARE(saved.AppointmentTable.count(), 1);
        QCOMPARE(saved.AppointmentTable.at(1).name.toText(), QStringLiteral("Banque"));
        QTRY_VERIFY(p.principal.startupDisplayEnded());
    }

    // The first save: the configuration window closes, then the pass that follows begins the
    // start-up display, and the click returns while the display goes on. During that display the
    // user can open the window again and leave it, by its button or its close box, or save once
    // more: each runs to its end, with no window used after it is gone.
    void firstSaveClosesBeforeTheDisplay_data()
    {
        QTest::addColumn<QString>("during");
        QTest::newRow("Quitter sans enregistrer") << "Command6";
        QTest::newRow("close box") << "close";
        QTest::newRow("save again") << "Command5";
    }

    void firstSaveClosesBeforeTheDisplay()
    {
        QFETCH(QString, during);
        BothWindows p;
        QVERIFY(p.start());
        QPointer<Config> first = p.config();
        QVERIFY(first);
        p.add(1, QStringLiteral("Zoé"), QStringLiteral("12"), QStringLiteral("03"),
              QStringLiteral("1990"));
        control<QScrollBar>(first, "HScroll3")->setValue(1);

        bool firstClosedAtTheDisplay = false;
        bool duringDone = false;
        bool secondIsNew = false;
        QPointer<Config> second;
        OnShow atTheDisplay(&p.principal, [&] {
            firstClosedAtTheDisplay = !first || !first->isVisible();
            // A moment into the display, the user opens the window again from the main window.
            QTimer::singleShot(100, &p.principal, [&] {
                QVERIFY(p.principal.isVisible());
                QTest::mouseClick(control<QPushButton>(&p.principal, "Command1"), Qt::LeftButton);
                second = p.config();
                secondIsNew = second != first;
                QVERIFY(second && second->isVisible());
                if (during == QLatin1String("Command6")) {
                    control<QPushButton>(second, "Command6")->click();
                } else if (during == QLatin1String("close")) {
                    second->close();
                } else {
                    p.messages.answer({true});
                    control<QPushButton>(second, "Command5")->click();
                }
                duringDone = true;
            });
        });

        p.messages.answer({true});
        control<QPushButton>(first, "Command5")->click();
        // The click is over: the window is closed, the display has begun and goes on.
        QVERIFY(!first || !first->isVisible());
        QVERIFY(p.principal.isVisible());
        QVERIFY(!p.principal.startupDisplayEnded());

        QTRY_VERIFY(p.principal.startupDisplayEnded());
        QTRY_VERIFY(duringDone);
        QVERIFY(firstClosedAtTheDisplay);
        QVERIFY(secondIsNew);
        QTRY_VERIFY(!second);
        QTRY_VERIFY(!p.principal.isVisible());
        QCOMPARE(control<QListWidget>(&p.principal, "List2")->count(), 1);
        QCOMPARE(control<QListWidget>(&p.principal, "List2")->item(0)->text(),
                 QStringLiteral("C'est l'anniversaire de Zoé pour ses 36 ans"));
        QCOMPARE(p.messages.texts().count(SaveQuestion),
                 during == QLatin1String("Command5") ? 2 : 1);
        QCOMPARE(p.messages.texts().size(), during == QLatin1String("Command5") ? 2 : 1);
    }

    // A list the user scrolled (a click on a line half out of sight brings it into view, as
    // the third line of "R.D.V." does) starts again from its first line at the next pass, with
    // no line current or selected to scroll it back: today's lines stay in sight. The pass comes
    // from a click on the icon after "Masquer", from a save, or from midnight with the window up.
    void passShowsEachListFromItsFirstLine_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("firstLine");
        const QList<std::pair<const char *, const char *>> lists{
            {"List1", "Dans 3 jours, on fetera les 56 ans de Marie"},
            {"List2", "C'est l'anniversaire de Zoé pour ses 36 ans"},
            {"List3", "Aujourd'hui dernier jour pour : Dentiste"},
        };
        for (const auto &[list, firstLine] : lists) {
            for (const char *pass : {"tray", "save", "midnight"})
                QTest::addRow("%s, %s", list, pass) << list << pass << QString::fromUtf8(firstLine);
        }
    }

    void passShowsEachListFromItsFirstLine()
    {
        QFETCH(QString, list);
        QFETCH(QString, pass);
        QFETCH(QString, firstLine);
        QDir().mkpath(kelboFolder());
        writeFile(dataFilePath(), fixture(QStringLiteral("window-full-lists.ini")));
        BothWindows p;
        // Midnight brings the fixture's day; the other passes run on it.
        const bool midnight = pass == QLatin1String("midnight");
        p.clock.date = midnight ? Today.addDays(-1) : Today;
        QVERIFY(p.start());
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(QTest::qWaitForWindowExposed(&p.principal));

        auto *box = control<QListWidget>(&p.principal, qPrintable(list));
        int row = 0;
        while (row < box->count() &&
               box->visualItemRect(box->item(row)).bottom() < box->viewport()->height())
            ++row;
        QVERIFY2(row > 0 && row < box->count(), "the list must hold more than it shows");
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {},
                          box->visualItemRect(box->item(row)).topLeft() + QPoint(5, 2));
        // The list scrolls once it is sure the click is no double click.
        QTRY_VERIFY2(box->verticalScrollBar()->value() > 0, "the click did not scroll the list");
        QCOMPARE(box->currentRow(), row);

        // An appointment of today beeps once per pass.
        const int beeps = p.alerts.beeps;
        if (pass == QLatin1String("tray")) {
            QTest::mouseClick(control<QPushButton>(&p.principal, "Command2"), Qt::LeftButton);
            QVERIFY(!p.principal.isVisible());
            emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        } else if (pass == QLatin1String("save")) {
            QTest::mouseClick(control<QPushButton>(&p.principal, "Command1"), Qt::LeftButton);
            QVERIFY(p.config());
            p.messages.answer({true});
            control<QPushButton>(p.config(), "Command5")->click();
        } else {
            p.clock.date = Today;
            p.dayWatch()->check();
        }
        QTRY_COMPARE(p.alerts.beeps, beeps + 1);
        QVERIFY(p.principal.isVisible());
        // The list lays its lines out from the event loop.
        QCoreApplication::processEvents();

        QCOMPARE(box->item(0)->text(), firstLine);
        QCOMPARE(box->verticalScrollBar()->value(), 0);
        QCOMPARE(box->indexAt(QPoint(2, 2)).row(), 0);
        QCOMPARE(box->currentRow(), -1);
        QVERIFY(box->selectedItems().isEmpty());
    }

    void minimisedConfigurationComesBack_data()
    {
        QTest::addColumn<QString>("from");
        QTest::newRow("the main window's button") << "Command1";
        QTest::newRow("the tray menu") << "configuration";
    }

    // The configuration window minimised and then asked for again comes back: the same window,
    // restored, raised and active.
    void minimisedConfigurationComesBack()
    {
        QFETCH(QString, from);
        QDir().mkpath(kelboFolder());
        writeFile(dataFilePath(), fixture(QStringLiteral("window-lists.ini")));
        BothWindows p;
        QVERIFY(p.start());
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        const auto open = [&] {
            if (from == QLatin1String("Command1"))
                QTest::mouseClick(control<QPushButton>(&p.principal, "Command1"), Qt::LeftButton);
            else
                p.control<QAction>("configuration")->trigger();
        };
        open();
        QPointer<Config> config = p.config();
        QVERIFY(config);
        QVERIFY(QTest::qWaitForWindowActive(config));
        config->setWindowState(config->windowState() | Qt::WindowMinimized);
        p.principal.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&p.principal));

        open();
        QCOMPARE(p.config(), config.data());
        QVERIFY(config->isVisible());
        QVERIFY(!config->isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(config));
    }
};

QTEST_MAIN(TestBothWindows)
#include "tst_bothwindows.moc"
