// SPDX-License-Identifier: GPL-3.0-or-later
// The options tab and the end of editing: the delay bar and its check box, saving (the file
// written byte for byte, the main window's pass run before the window closes), answering No,
// leaving without saving, a save that fails, and a first run from start to the next start.
#include "files/paths.h"
#include "tst_configsupport.h"

#include "files/writerlock.h"

#include <chrono>
#include <memory>
#include <QScopeGuard>
#include <thread>

#include <csignal>
#include <optional>
#include <sys/resource.h>

namespace
{
QByteArray settingsLines(int delay, int show, int active)
{
    return QStringLiteral("[Configuration]\r\n %1 \r\n %2 \r\n %3 \r\n")
        .arg(delay)
        .arg(show)
        .arg(active)
        .toLatin1();
}
} // namespace

class TestConfigSave : public QObject
{
    Q_OBJECT

private:
    // Answers Yes to the save question and checks that the window saved, closed, and only then
    // handed back the settings it saved.
    static void saveWithYes(ConfigHarness &h)
    {
        h.saveWithYes();
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(h.messages.texts(), QStringList{SaveQuestion});
        QVERIFY(h.messages.shown[0].question);
        QVERIFY(!h.visibleWhenSaved);
    }

private slots:
    void delayBar_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("checked");

        QTest::newRow("to 0 unchecks") << "example.ini" << QList<int>{0} << "0" << false;
        QTest::newRow("back above 0 checks again")
            << "example.ini" << QList<int>{0, 12} << "12" << true;
        QTest::newRow("a box stored unchecked is checked by a move")
            << "startup-off.ini" << QList<int>{9} << "9" << true;
        QTest::newRow("to the end") << "example.ini" << QList<int>{59} << "59" << true;
    }

    void delayBar()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QList<int>, moves);
        ConfigHarness h;
        h.open(fixtureName);
        h.tabs()->setCurrentIndex(0);
        for (int value : std::as_const(moves))
            h.bar("HScroll3")->setValue(value);
        QTEST(h.child<QLabel>("Label1")->text(), "label");
        QTEST(h.child<QCheckBox>("Check1")->isChecked(), "checked");
    }

    // A delay moved and then dropped, by "Quitter sans enregistrer" or the close box, is gone:
    // the program keeps the stored delay (its start-up display waits that long) and the next
    // opening shows it.
    void droppedDelayIsGone_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("stored");

        QTest::newRow("Quitter sans enregistrer") << "example.ini"
                                                  << "Command6" << 5;
        QTest::newRow("close box") << "example.ini"
                                   << "close" << 5;
        QTest::newRow("first run, close box") << ""
                                              << "close" << 5;
        QTest::newRow("stored 12, Quitter sans enregistrer") << "settings-only.ini"
                                                             << "Command6" << 12;
    }

    void droppedDelayIsGone()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, how);
        QFETCH(int, stored);
        ConfigHarness h;
        fixtureName.isEmpty() ? h.open() : h.open(fixtureName);
        const Settings before = h.state.settings;
        QCOMPARE(before.startupDelaySeconds(), stored);
        h.bar("HScroll3")->setValue(stored == 12 ? 0 : 12);
        QCOMPARE(h.state.settings, before);
        if (how == QLatin1String("Command6"))
            h.button("Command6")->click();
        else
            h.window->close();
        QTRY_VERIFY(!h.window);
        QCOMPARE(h.state.settings, before);

        h.openAsIs();
        QCOMPARE(h.bar("HScroll3")->value(), stored);
        QCOMPARE(h.child<QLabel>("Label1")->text(), QString::number(stored));
        QCOMPARE(h.child<QCheckBox>("Check1")->isChecked(),
                 before.ShowAtStartup == 1 && stored > 0);
    }

    void delayBarByKeyboard()
    {
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        QScrollBar *bar = h.bar("HScroll3");
        bar->setFocus();
        QTest::keyClick(bar, Qt::Key_Home);
        QCOMPARE(h.child<QLabel>("Label1")->text(), QStringLiteral("0"));
        QVERIFY(!h.child<QCheckBox>("Check1")->isChecked());
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(h.child<QLabel>("Label1")->text(), QStringLiteral("1"));
        QVERIFY(h.child<QCheckBox>("Check1")->isChecked());
    }

    // Saving with nothing changed writes back the very bytes of a file in the data file's
    // format, start-up display off included (opening the window does not turn it back on).
    void saveUnchangedWritesTheSameBytes_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::newRow("example") << "example.ini";
        QTest::newRow("start-up display off") << "startup-off.ini";
    }

    void saveUnchangedWritesTheSameBytes()
    {
        QFETCH(QString, fixtureName);
        ConfigHarness h;
        h.open(fixtureName);
        // What the main window's pass finds once the file is written.
        ScanResult pass;
        QObject::connect(h.window, &Config::saved, [&](const Settings &settings) {
            pass = ScanReminders(readAll(h.path()), Today, settings);
        });
        saveWithYes(h);
        QCOMPARE(readAll(h.path()), fixture(fixtureName));
        QCOMPARE(pass.List1,
                 QStringList{QStringLiteral("Dans 3 jours, on fetera les 56 ans de Marie")});
    }

    void optionsOnSave_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("visible"); // Check1 set by hand after the bar moved
        QTest::addColumn<bool>("disabled");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("all on") << 5 << true << false << settingsLines(5, 1, 1);
        QTest::newRow("Kelbo disabled") << 5 << true << true << settingsLines(5, 1, 0);
        QTest::newRow("not visible at start-up") << 20 << false << false << settingsLines(20, 0, 1);
        QTest::newRow("delay 0, everything off") << 0 << false << true << settingsLines(0, 0, 0);
    }

    void optionsOnSave()
    {
        QFETCH(int, delay);
        QFETCH(bool, visible);
        QFETCH(bool, disabled);
        QFETCH(QByteArray, written);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.bar("HScroll3")->setValue(delay);
        h.child<QCheckBox>("Check1")->setChecked(visible);
        h.child<QCheckBox>("Check2")->setChecked(disabled);
        saveWithYes(h);

        const QByteArray bytes = readAll(h.path());
        QVERIFY2(bytes.contains(written), bytes.constData());
        QCOMPARE(h.savedSettings.StartupDelay, Cell(delay));
        QCOMPARE(h.savedSettings.ShowAtStartup, Cell(visible ? 1 : 0));
        QCOMPARE(h.savedSettings.Active, Cell(disabled ? 0 : 1));
    }

    // A first run, down to the bytes of the data file's format: the delay set to 0, two birthdays
    // and an appointment typed without a year.
    void savedEditsMatchTheFileFormatsBytes()
    {
        ConfigHarness h;
        h.state.settings = Settings::defaults();
        h.open();
        h.bar("HScroll3")->setValue(0);
        h.add(1, QStringLiteral("Zoé"), QStringLiteral("5"), QStringLiteral("3"),
              QStringLiteral("1970"));
        h.add(1, QStringLiteral("Éloïse"), QStringLiteral("15"), QStringLiteral("03"), QString());
        h.add(2, QStringLiteral("Fête des rois"), QStringLiteral("7"), QStringLiteral("1"),
              QString());
        QVERIFY(h.messages.shown.isEmpty());
        saveWithYes(h);
        QCOMPARE(readAll(h.path()), fixture(QStringLiteral("fresh-add.ini")));
    }

    // No file, the window opens on the defaults, a birthday is added and saved: the next start
    // finds the file, shows the start-up display and lists that birthday.
    void firstRunToNextStart()
    {
        ConfigHarness h;
        const QByteArray oldHome = qgetenv("XDG_CONFIG_HOME");
        const auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", oldHome); });
        qputenv("XDG_CONFIG_HOME", h.dir.path().toLocal8Bit());
        h.state.settings = Settings::defaults();
        h.window = new Config(h.state, h.messages, h.clock);
        h.window->show();
        QVERIFY(QTest::qWaitForWindowActive(h.window));
        QVERIFY(!QFileInfo::exists(dataFilePath()));
        QCOMPARE(h.child<QLabel>("Label1")->text(), QStringLiteral("5"));
        QVERIFY(h.child<QCheckBox>("Check1")->isChecked());

        h.add(1, QStringLiteral("Zoé"), QStringLiteral("14"), QStringLiteral("03"),
              QStringLiteral("1990"));
        h.messages.answer({true});
        h.button("Command5")->click();
        QTRY_VERIFY(!h.window);

        QVERIFY(QFileInfo::exists(dataFilePath()));
        QCOMPARE(QFileInfo(dataFilePath()).absolutePath(), QDir(h.dir.path()).filePath("kelbo"));
        const ScanResult next = ScanReminders(readAll(dataFilePath()), Today, Settings());
        QVERIFY(next.settings.showsAtStartup());
        QCOMPARE(next.settings.startupDelaySeconds(), 5);
        QCOMPARE(next.List1,
                 QStringList{QStringLiteral("Dans 2 jours, on fetera les 36 ans de Zoé")});
    }

    void answeringNoWritesNothing_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::newRow("existing file") << "example.ini";
        QTest::newRow("no file") << "";
    }

    void answeringNoWritesNothing()
    {
        QFETCH(QString, fixtureName);
        ConfigHarness h;
        fixtureName.isEmpty() ? h.open() : h.open(fixtureName);
        const QByteArray before = readAll(h.path());
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        h.child<QCheckBox>("Check2")->setChecked(true);
        h.messages.answer({false});
        h.button("Command5")->click();

        QCOMPARE(h.messages.texts(), QStringList{SaveQuestion});
        QCOMPARE(readAll(h.path()), before);
        QCOMPARE(QFileInfo::exists(h.path()), !fixtureName.isEmpty());
        QCOMPARE(h.savedCount, 0);
        QVERIFY(h.window && h.window->isVisible());
        QCOMPARE(h.state.settings.Active, Cell(1));
        QCOMPARE(h.window->birthdays().at(h.window->birthdays().count()).name, Cell("Paul"));
    }

    // Another program wrote, created or removed the data file after the window loaded it: before
    // writing, the window asks; No writes nothing and keeps the window open with its edits, Yes
    // replaces the change. The same bytes written again are no change.
    void fileChangedSinceOpening_data()
    {
        QTest::addColumn<QString>("fixtureName"); // at opening; empty: no file
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("answer"); // to the question about the change
        QTest::addColumn<bool>("asked");

        QTest::newRow("rewritten, No") << "example.ini"
                                       << "write" << false << true;
        QTest::newRow("rewritten, Yes") << "example.ini"
                                        << "write" << true << true;
        QTest::newRow("created since a first run, No") << ""
                                                       << "write" << false << true;
        QTest::newRow("created since a first run, Yes") << ""
                                                        << "write" << true << true;
        QTest::newRow("removed, No") << "example.ini"
                                     << "remove" << false << true;
        QTest::newRow("removed, Yes") << "example.ini"
                                      << "remove" << true << true;
        QTest::newRow("the same bytes written again") << "example.ini"
                                                      << "same" << false << false;
        QTest::newRow("unchanged") << "example.ini"
                                   << "none" << false << false;
        QTest::newRow("first run, still no file") << ""
                                                  << "none" << false << false;
    }

    void fileChangedSinceOpening()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, change);
        QFETCH(bool, answer);
        QFETCH(bool, asked);
        ConfigHarness h;
        fixtureName.isEmpty() ? h.open() : h.open(fixtureName);
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        if (change == QLatin1String("write"))
            h.writeFile(fixture(QStringLiteral("duplicates.ini")));
        else if (change == QLatin1String("same"))
            h.writeFile(readAll(h.path()));
        else if (change == QLatin1String("remove"))
            QVERIFY(QFile::remove(h.path()));
        const QByteArray before = readAll(h.path());
        const bool existed = QFileInfo::exists(h.path());

        h.messages.answer({true, answer});
        h.button("Command5")->click();
        const QString changed = QStringLiteral(
            "Le fichier a été modifié par un autre programme depuis l'ouverture de cette "
            "fenêtre. Enregistrer quand même et remplacer ces modifications ?");
        QCOMPARE(h.messages.texts(),
                 asked ? QStringList({SaveQuestion, changed}) : QStringList{SaveQuestion});
        QVERIFY(h.messages.shown.last().question);
        if (!asked || answer) {
            QCOMPARE(h.savedCount, 1);
            QTRY_VERIFY(!h.window);
            QVERIFY(readAll(h.path()).contains("[Date Anniversaire]\r\n"));
            QVERIFY(readAll(h.path()).contains("02\r\n01\r\n 0 \r\nPaul\r\n"));
            QVERIFY(!readAll(h.path()).contains("Garage"));
            return;
        }
        QCOMPARE(h.savedCount, 0);
        QVERIFY(h.window && h.window->isVisible());
        QCOMPARE(QFileInfo::exists(h.path()), existed);
        QCOMPARE(readAll(h.path()), before);
        const EntryTable &birthdays = h.window->birthdays();
        QCOMPARE(birthdays.at(birthdays.count()).name, Cell("Paul"));
        QVERIFY(h.button("Command5")->isEnabled());
    }

    // Another writer (an import) holds the writers' lock when the save starts: the save waits
    // for it, then finds the file changed and asks instead of writing over it; held past the
    // wait, the save says so and writes nothing.
    void saveMeetsAnotherWriter_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<bool>("answer"); // to the question about the change
        QTest::newRow("an import finishing its write, No") << 300 << false;
        QTest::newRow("an import finishing its write, Yes") << 300 << true;
        QTest::newRow("a writer that does not let go") << 7000 << false;
    }

    void saveMeetsAnotherWriter()
    {
        QFETCH(int, holdMs);
        QFETCH(bool, answer);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        const QByteArray imported = fixture(QStringLiteral("duplicates.ini"));
        auto lock = std::make_unique<WriterLock>(h.path());
        QVERIFY(lock->held());
        // The other writer writes and lets go on a thread of its own: the save waits without
        // the event loop.
        std::thread other([&lock, &h, &imported, holdMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            if (holdMs < WriterLock::WaitMs)
                writeFile(h.path(), imported);
            lock.reset();
        });
        const auto join = qScopeGuard([&other] { other.join(); });
        h.messages.answer({true, answer});
        h.button("Command5")->click();
        if (holdMs >= WriterLock::WaitMs) {
            QCOMPARE(h.messages.texts(),
                     QStringList({SaveQuestion,
                                  QStringLiteral("Impossible d'enregistrer : un autre programme "
                                                 "Kelbo enregistre le fichier de données depuis "
                                                 "plus de 5 secondes ; réessayez dans un "
                                                 "instant")}));
            QCOMPARE(readAll(h.path()), fixture(QStringLiteral("example.ini")));
            QCOMPARE(h.savedCount, 0);
            QVERIFY(h.window && h.window->isVisible());
            return;
        }
        QCOMPARE(h.messages.texts().size(), 2);
        QVERIFY(h.messages.texts().last().startsWith(
            QStringLiteral("Le fichier a été modifié par un autre programme")));
        if (!answer) {
            QCOMPARE(readAll(h.path()), imported);
            QCOMPARE(h.savedCount, 0);
            return;
        }
        QCOMPARE(h.savedCount, 1);
        QVERIFY(readAll(h.path()).contains("02\r\n01\r\n 0 \r\nPaul\r\n"));
    }

    void leavingWithoutSaving_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("how");

        for (const char *name : {"example.ini", ""}) {
            const QByteArray tag = *name ? "file: " : "no file: ";
            QTest::newRow(tag + "Quitter sans enregistrer") << name << "Command6";
            QTest::newRow(tag + "close box") << name << "close";
            QTest::newRow(tag + "close box during an add") << name << "close during add";
        }
    }

    void leavingWithoutSaving()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, how);
        ConfigHarness h;
        fixtureName.isEmpty() ? h.open() : h.open(fixtureName);
        const QByteArray before = readAll(h.path());
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        if (how == QLatin1String("close during add")) {
            h.startAdd(2);
            h.fill(2, QStringLiteral("Banque"), QStringLiteral("12"), QStringLiteral("3"),
                   QString());
        }
        if (how == QLatin1String("Command6"))
            h.button("Command6")->click();
        else
            h.window->close();

        QTRY_VERIFY(!h.window);
        QVERIFY(h.messages.shown.isEmpty());
        QCOMPARE(h.savedCount, 0);
        QCOMPARE(readAll(h.path()), before);
        QCOMPARE(QFileInfo::exists(h.path()), !fixtureName.isEmpty());
    }

    void saveFailureKeepsEverything_data()
    {
        QTest::addColumn<QString>("cause");
        QTest::newRow("the data folder is a file") << "folder";
        QTest::newRow("the disk takes no more") << "size";
    }

    // A save that cannot be written: the user is told why, the old file is intact, the window
    // stays open with the edits, and the main window is not told; once the cause is gone the
    // same edits save.
    void saveFailureKeepsEverything()
    {
        QFETCH(QString, cause);
        ConfigHarness h;
        const bool folder = cause == QLatin1String("folder");
        if (folder) {
            h.open();
            QFile blocker(QFileInfo(h.path()).absolutePath());
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            h.open(QStringLiteral("example.ini"));
        }
        const QByteArray before = readAll(folder ? QFileInfo(h.path()).absolutePath() : h.path());
        h.add(1, QStringLiteral("Paul"), QStringLiteral("02"), QStringLiteral("01"), QString());
        h.child<QCheckBox>("Check2")->setChecked(true);
        h.messages.answer({true});
        {
            std::optional<FileSizeLimit> limit;
            if (!folder) {
                limit.emplace(16);
                QVERIFY(limit->ok());
            }
            h.button("Command5")->click();
        }

        QCOMPARE(h.messages.shown.size(), 2);
        const QString told = h.messages.shown[1].text;
        QVERIFY2(told.startsWith(QStringLiteral("Impossible d'enregistrer : ")), qPrintable(told));
        QVERIFY2(told.size() > 30, qPrintable(told));
        QCOMPARE(h.savedCount, 0);
        QVERIFY(h.window && h.window->isVisible());
        QCOMPARE(readAll(folder ? QFileInfo(h.path()).absolutePath() : h.path()), before);
        // Nothing beside the file but the writers' lock, which stays.
        const QStringList left{QStringLiteral("Kelbconf.ini"), QStringLiteral("Kelbconf.ini.lock")};
        QCOMPARE(QDir(QFileInfo(h.path()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 folder ? QStringList() : left);
        QCOMPARE(h.state.settings.Active, Cell(1));
        QCOMPARE(h.window->birthdays().at(h.window->birthdays().count()).name, Cell("Paul"));
        QVERIFY(h.birthdayShown().startsWith(QStringLiteral("Paul|02|01|")));
        QVERIFY(h.child<QCheckBox>("Check2")->isChecked());
        QVERIFY(h.button("Command5")->isEnabled());

        if (folder)
            QVERIFY(QFile::remove(QFileInfo(h.path()).absolutePath()));
        h.messages.shown.clear();
        saveWithYes(h);
        const QByteArray bytes = readAll(h.path());
        QVERIFY(bytes.contains("02\r\n01\r\n 0 \r\nPaul\r\n"));
        QVERIFY(bytes.contains(settingsLines(5, 1, 0)));
    }
};

QTEST_MAIN(TestConfigSave)
#include "tst_configsave.moc"
