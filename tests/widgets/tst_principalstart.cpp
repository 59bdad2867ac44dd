// SPDX-License-Identifier: GPL-3.0-or-later
// The main window at start: its controls and layout, the lists of a pass, the start-up display,
// the first run, a data file or folder it cannot use, and the resources it plays and shows.

#include "files/paths.h"
#include "fontsize.h"
#include "tst_principalsupport.h"

class TestPrincipalStart : public QObject
{
    Q_OBJECT

private slots:
    void init() { removeKelboFolder(); }

    void windowAndControls()
    {
        Program p;
        QVERIFY(p.principal.windowFlags().testFlag(Qt::Tool));
        QVERIFY(p.principal.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!p.principal.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!p.principal.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QCOMPARE(p.control<QGroupBox>("Frame1")->title(),
                 QStringLiteral("Anniversaire à souhaiter"));
        QCOMPARE(p.control<QGroupBox>("Frame2")->title(),
                 QStringLiteral("Aujourd'hui c'est l'anniversaire de"));
        QCOMPARE(p.control<QGroupBox>("Frame3")->title(), QStringLiteral("R.D.V."));
        QCOMPARE(p.control<QPushButton>("Command2")->text(), QStringLiteral("&Masquer"));
        QCOMPARE(p.control<QPushButton>("Command1")->text(), QStringLiteral("&Configuration"));
        QVERIFY(!p.control<QLabel>("Label1")->text().isEmpty());
        QCOMPARE(p.timer1()->interval(), 500);
        QVERIFY(!p.timer1()->isActive());

        QStringList menu;
        for (const QAction *action : p.edition()->actions())
            menu.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(menu, QStringList({"Configuration", "-", "Quitter"}));

        QStringList tabOrder;
        QWidget *w = p.principal.focusWidget();
        for (int i = 0; w && i < 5; ++i) {
            tabOrder.append(w->objectName());
            do
                w = w->nextInFocusChain();
            while (!(w->focusPolicy() & Qt::TabFocus));
        }
        QCOMPARE(tabOrder, QStringList({"Command1", "Command2", "List1", "List2", "List3"}));
    }

    // The twips are scaled once for the whole window, enough for every fixed text to fit.
    void layoutFitsTheTexts_data() { addFontSizeRows(); }

    void layoutFitsTheTexts()
    {
        QFETCH(int, pointSize);
        const ApplicationFontSize font(pointSize);
        Program p;
        const double factor = p.principal.scaleFactor();
        QVERIFY(factor >= 1.0);
        // A font this large cannot fit the twips as they stand: the window must grow.
        if (pointSize >= 18)
            QVERIFY(factor > 1.2);
        const auto px = [factor](int twips) { return twips * factor / 15.0; };
        QVERIFY(qAbs(p.principal.width() - px(4695)) <= 1);
        QVERIFY(qAbs(p.principal.height() - px(4530)) <= 1);
        QCOMPARE(p.principal.minimumSize(), p.principal.maximumSize());

        for (const QPushButton *button : p.principal.findChildren<QPushButton *>()) {
            const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
            QVERIFY2(text.width() + 8 <= button->width(), qPrintable(button->text()));
            QVERIFY2(text.height() + 4 <= button->height(), qPrintable(button->text()));
        }
        for (const QGroupBox *frame : p.principal.findChildren<QGroupBox *>()) {
            const int title = frame->fontMetrics().horizontalAdvance(frame->title());
            QVERIFY2(title < frame->width(), qPrintable(frame->title()));
            const QListWidget *list = frame->findChild<QListWidget *>();
            QVERIFY2(frame->fontMetrics().height() <= list->y(), qPrintable(frame->title()));
        }
        const QLabel *credit = p.control<QLabel>("Label1");
        QVERIFY(credit->fontMetrics().horizontalAdvance(credit->text()) < credit->width());
        QVERIFY(credit->fontMetrics().height() <= credit->height());

        // The proportions stay: the buttons share the lists' outer edges.
        const QListWidget *list1 = p.list("List1");
        QCOMPARE(p.control<QPushButton>("Command2")->x(), list1->x());
        QVERIFY(qAbs(p.control<QPushButton>("Command1")->geometry().right() -
                     list1->geometry().right()) <= 1);
    }

    void listsOfThePass()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        QCOMPARE(p.principal.windowTitle(), QStringLiteral("Kelbo"));
        QCOMPARE(lines(p.list("List1")),
                 QStringList({"Dans 3 jours, on fetera les 56 ans de Marie",
                              "Dans 8 jours, on fetera l'anniversaire de Léa"}));
        QCOMPARE(lines(p.list("List2")),
                 QStringList({"C'est l'anniversaire de <b>Zoé</b> pour ses 36 ans",
                              "C'est l'anniversaire Marc aujourd'hui !"}));
        QCOMPARE(lines(p.list("List3")),
                 QStringList({"Aujourd'hui dernier jour pour : Dentiste",
                              "Plus que 8 jours pour : Réunion <i>annuelle</i>"}));
        QCOMPARE(p.tray.tip(), QStringLiteral("Aujourd'hui dernier jour pour : Dentiste"));
        QCOMPARE(p.state.DataFilePath, dataFilePath());
        QVERIFY(p.messages.shown.isEmpty());
    }

    // A file with more lines for each list than a list shows: each list holds MaxListLines lines
    // and the line that counts the others; the tooltip, the alerts and the one message of today
    // are those of the whole file. A later pass shows the same, not twice as much.
    void listsHoldTheBound()
    {
        const auto numbered = [](int count, const QString &date, const QString &name) {
            QStringList records;
            for (int i = 1; i <= count; ++i)
                records.append(QStringLiteral("%1|%2 %3").arg(date, name).arg(i));
            return records;
        };
        writeFile(dataFilePath(),
                  dataFile(numbered(600, "15|03|1970", "Ami") + numbered(520, "12|03|1990", "Fête"),
                           numbered(700, "17|03|2026", "RDV") + QStringList{"12|03|2026|Impôts"},
                           QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n")));
        Program p;
        p.notifications.service = true;
        QVERIFY(p.start());
        const auto check = [&p] {
            const QStringList list1 = lines(p.list("List1"));
            QCOMPARE(list1.size(), MaxListLines + 1);
            QCOMPARE(list1.first(), QStringLiteral("Dans 3 jours, on fetera les 56 ans de Ami 1"));
            QCOMPARE(list1.at(MaxListLines - 1),
                     QStringLiteral("Dans 3 jours, on fetera les 56 ans de Ami 500"));
            QCOMPARE(list1.last(), QStringLiteral("… et 100 autres"));
            const QStringList list2 = lines(p.list("List2"));
            QCOMPARE(list2.size(), MaxListLines + 1);
            QCOMPARE(list2.last(), QStringLiteral("… et 20 autres"));
            const QStringList list3 = lines(p.list("List3"));
            QCOMPARE(list3.size(), MaxListLines + 1);
            QCOMPARE(list3.at(MaxListLines - 1), QStringLiteral("Plus que 5 jours pour : RDV 500"));
            QCOMPARE(list3.last(), QStringLiteral("… et 201 autres"));
            const QString tip = QStringLiteral("Aujourd'hui dernier jour pour : Impôts");
            QCOMPARE(p.tray.tip(), tip);
            QCOMPARE(shownText(p.tray.trayIcon().toolTip()), tip);
        };
        check();
        QCOMPARE(p.alerts.beeps, 1);
        QVERIFY(p.timer1()->isActive());
        QCOMPARE(p.notifications.sent.size(), 1);
        const QStringList message = p.notifications.sent.first().text.split(u'\n');
        QCOMPARE(message.size(), MaxListLines + 1);
        QCOMPARE(message.first(), QStringLiteral("C'est l'anniversaire de Fête 1 pour ses 36 ans"));
        QCOMPARE(message.at(MaxListLines - 1),
                 QStringLiteral("C'est l'anniversaire de Fête 500 pour ses 36 ans"));
        // 20 birthdays and the appointment of today.
        QCOMPARE(message.last(), QStringLiteral("… et 21 autres"));

        p.principal.refreshLists();
        check();
        QCOMPARE(p.notifications.sent.size(), 1);
    }

    // The start-up display comes while the user may be typing in another window: it is shown
    // without taking the keyboard (e2e_startup_focus_x11). Where the desktop gives it the keyboard
    // all the same (sway gives it to every new window; so does this test's platform), the window
    // itself holds it and no control does: letters, a space and Enter act on nothing, Tab goes to
    // the first control of the tab order, Shift+Tab to the last. A second start brings the window
    // forward with "&Configuration" holding the keyboard.
    void startupDisplayLeavesTheKeyboard()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QWidget *holder = nullptr;
        QWidget *afterTab = nullptr;
        QWidget *afterBacktab = nullptr;
        QTimer::singleShot(300, &p.principal, [&] {
            p.principal.activateWindow();
            if (!QTest::qWaitForWindowActive(&p.principal))
                return;
            holder = QApplication::focusWidget();
            QTest::keyClicks(holder, QStringLiteral("a b"));
            QTest::keyClick(holder, Qt::Key_Space);
            QTest::keyClick(holder, Qt::Key_Return);
            QTest::keyClick(holder, Qt::Key_Backtab);
            afterBacktab = QApplication::focusWidget();
            p.principal.setFocus();
            QTest::keyClick(holder, Qt::Key_Tab);
            afterTab = QApplication::focusWidget();
            p.principal.setFocus();
        });
        QVERIFY(p.start());
        QCOMPARE(holder, &p.principal);
        QCOMPARE(configuration.count(), 0);
        QCOMPARE(afterTab, p.control("Command1"));
        QCOMPARE(afterBacktab, p.control("List3"));

        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        p.principal.activate();
        QVERIFY(QTest::qWaitForWindowActive(&p.principal));
        QCOMPARE(QApplication::focusWidget(), p.control("Command1"));
    }

    void startupDisplay_data()
    {
        QTest::addColumn<int>("delay");
        QTest::addColumn<QByteArray>("flags");
        QTest::addColumn<bool>("shown");
        QTest::newRow("no delay") << 0 << QByteArray(" 1 \r\n 1 ") << true;
        QTest::newRow("one second") << 1 << QByteArray(" 1 \r\n 1 ") << true;
        QTest::newRow("not shown at start-up") << 1 << QByteArray(" 0 \r\n 1 ") << false;
        QTest::newRow("not active") << 1 << QByteArray(" 1 \r\n 0 ") << false;
    }

    void startupDisplay()
    {
        QFETCH(int, delay);
        QFETCH(QByteArray, flags);
        QFETCH(bool, shown);
        QByteArray bytes = fixture(QStringLiteral("window-lists.ini"));
        bytes.replace("[Configuration]\r\n 0 \r\n 1 \r\n 1 ",
                      "[Configuration]\r\n " + QByteArray::number(delay) + " \r\n" + flags);
        writeFile(dataFilePath(), bytes);
        Program p;
        VisibilityLog log(&p.principal);
        bool visibleDuringWait = false;
        QTimer::singleShot(300, &p.principal, [&] { visibleDuringWait = p.principal.isVisible(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(p.start());
        const qint64 elapsed = clock.elapsed();

        QVERIFY(!p.principal.isVisible());
        QVERIFY(p.principal.startupDisplayEnded());
        if (shown) {
            QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
            QVERIFY(elapsed >= delay * 1000 - 50);
            if (delay > 0)
                QVERIFY(visibleDuringWait);
        } else {
            QVERIFY(log.events.isEmpty());
            QVERIFY(elapsed < 1000);
        }
        QVERIFY(p.tray.isSetUp());
    }

    void masquerEndsTheWait()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 59);
        Program p;
        QTimer::singleShot(200, &p.principal, [&] {
            QVERIFY(p.principal.isVisible());
            QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(p.start());
        QVERIFY2(clock.elapsed() < 10000, "the wait did not end on \"&Masquer\"");
        QVERIFY(!p.principal.isVisible());
        QVERIFY(p.principal.startupDisplayEnded());
        QVERIFY(p.tray.isSetUp());
    }

    // A pass during the wait (a save in the configuration window) only refreshes the lists.
    void passDuringTheWaitOnlyRefreshes()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        Program p;
        VisibilityLog log(&p.principal);
        QTimer::singleShot(200, &p.principal, [&] {
            p.clock.date = Today.addDays(1);
            p.principal.refreshLists();
        });
        QVERIFY(p.start());
        QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
        QCOMPARE(lines(p.list("List3")),
                 QStringList({"Plus que 7 jours pour : Réunion <i>annuelle</i>"}));
    }

    void laterPassesOnlyRefresh()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        VisibilityLog log(&p.principal);
        p.clock.date = Today.addDays(1);
        p.principal.refreshLists();
        QVERIFY(log.events.isEmpty());
        QCOMPARE(lines(p.list("List2")), QStringList());
        QCOMPARE(lines(p.list("List1")).first(),
                 QStringLiteral("Dans 2 jours, on fetera les 56 ans de Marie"));
    }

    void firstRun()
    {
        Program p;
        p.state.settings = Settings{Cell(9), Cell(0), Cell(0)};
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        VisibilityLog log(&p.principal);
        QVERIFY(p.start());

        QCOMPARE(configuration.count(), 1);
        QVERIFY(!p.principal.isVisible());
        QVERIFY(log.events.isEmpty() || log.events.last() == QEvent::Hide);
        QCOMPARE(p.state.settings, Settings::defaults());
        QVERIFY(!p.principal.startupDisplayEnded());
        QCOMPARE(p.tray.tip(), QStringLiteral("Aucun RDV"));
        QVERIFY(p.messages.shown.isEmpty());
        QVERIFY(p.tray.isSetUp());

        // The tune is switched on with a copy of the clip.
        QFile sound(soundSwitchPath());
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QFile clip(Principal::BirthdayClip);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        QCOMPARE(sound.readAll(), clip.readAll());
        QVERIFY(QFileInfo(soundSwitchPath()).isWritable());

        // The first pass that finds the file makes the start-up display.
        installDataFile(QStringLiteral("window-lists.ini"));
        p.principal.refreshLists();
        QTRY_VERIFY(p.principal.startupDisplayEnded());
        QCOMPARE(log.events.mid(log.events.size() - 2),
                 QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
    }

    void firstRunKeepsTheUsersSoundSwitch()
    {
        const QString path = QDir(kelboFolder()).filePath(QStringLiteral("KELSND.WAV"));
        writeFile(path, "mine");
        Program p;
        QVERIFY(p.start());
        QFile sound(path);
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.readAll(), QByteArray("mine"));
        QCOMPARE(QDir(kelboFolder()).entryList(QDir::Files), QStringList({"KELSND.WAV"}));
    }

    void unreadableDataFile()
    {
        QVERIFY(QDir().mkpath(dataFilePath())); // a folder where the file should be
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QVERIFY(p.start());
        QCOMPARE(p.messages.shown.size(), 1);
        QVERIFY2(p.messages.shown.first().text.startsWith(
                     QStringLiteral(
                         "Impossible de lire le fichier %1 : c'est un dossier, pas un fichier.")
                         .arg(dataFilePath())),
                 qPrintable(p.messages.shown.first().text));
        QCOMPARE(configuration.count(), 0);
        QVERIFY(!QFileInfo::exists(soundSwitchPath()));
        QCOMPARE(p.list("List1")->count() + p.list("List2")->count() + p.list("List3")->count(), 0);
    }

    // A data folder Kelbo cannot use does not stop it: it shows what it can read, says once why
    // (the path and the reason, in French), and the configuration window gets the reason.
    void unusableDataFolder_data()
    {
        QTest::addColumn<QString>("state"); // what is wrong
        QTest::addColumn<bool>("readable"); // the lists show the file's records
        QTest::addColumn<QString>("told");  // the box's first line; %1 the folder, %2 the file
        QTest::newRow("a file where the folder is")
            << "folder is a file" << false
            << "Impossible d'utiliser le dossier %1 : un élément du chemin n'est pas un dossier.";
        QTest::newRow("a folder where the file is")
            << "file is a folder" << false
            << "Impossible de lire le fichier %2 : c'est un dossier, pas un fichier.";
        QTest::newRow("read-only folder")
            << "folder 0555" << true
            << "Impossible d'écrire dans le dossier %1 : permission refusée.";
        QTest::newRow("read-only file")
            << "file 0444" << true << "Impossible d'écrire le fichier %2 : permission refusée.";
        QTest::newRow("unreadable file")
            << "file 0200" << false << "Impossible de lire le fichier %2 : permission refusée.";
    }

    void unusableDataFolder()
    {
        QFETCH(QString, state);
        QFETCH(bool, readable);
        QFETCH(QString, told);
        const QByteArray bytes = fixture(QStringLiteral("window-lists.ini"));
        const QString folder = kelboFolder();
        const QString file = QDir(folder).filePath(QStringLiteral("Kelbconf.ini"));
        const auto mode = [](const QString &path, mode_t bits) {
            return ::chmod(QFile::encodeName(path).constData(), bits) == 0;
        };
        if (state == QStringLiteral("folder is a file")) {
            QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        } else if (state == QStringLiteral("file is a folder")) {
            QVERIFY(QDir().mkpath(file));
        } else {
            if (::geteuid() == 0)
                QSKIP("root reads and writes whatever the permissions say");
            writeFile(file, bytes);
            QVERIFY(state == QStringLiteral("folder 0555")
                        ? mode(folder, 0555)
                        : mode(file, state.right(4).toUInt(nullptr, 8)));
        }

        // Whatever happens, the next test can clean up.
        const auto restore = qScopeGuard([&] {
            mode(folder, 0755);
            mode(file, 0644);
        });
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        VisibilityLog log(&p.principal);
        // The start-up display of the test ends at once.
        QVERIFY(p.startHidden());

        const QString expected =
            QString(told).replace(QStringLiteral("%1"), folder).replace(QStringLiteral("%2"), file);
        QCOMPARE(p.messages.shown.size(), 1);
        const QString text = p.messages.shown.first().text;
        QCOMPARE(text.section(u'\n', 0, 0), expected);
        QVERIFY2(text.endsWith(
                     QStringLiteral("Kelbo démarre quand même : il montre ce qu'il a pu lire, mais "
                                    "l'enregistrement de la configuration est désactivé.")),
                 qPrintable(text));
        QCOMPARE(p.messages.shown.first().icon, QMessageBox::Warning);
        QVERIFY(p.state.saveBlocked.startsWith(expected));
        QCOMPARE(configuration.count(), 0);

        const ScanResult scan = ScanReminders(bytes, Today, Settings::defaults());
        QCOMPARE(lines(p.list("List1")), readable ? scan.List1 : QStringList());
        QCOMPARE(lines(p.list("List2")), readable ? scan.List2 : QStringList());
        QCOMPARE(lines(p.list("List3")), readable ? scan.List3 : QStringList());
        QVERIFY(p.principal.startupDisplayEnded());
        QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
        QVERIFY(p.tray.isSetUp());

        // Said once: later passes say nothing more while nothing changes.
        p.principal.refreshLists();
        p.principal.activate();
        QCOMPARE(p.messages.shown.size(), 1);
        QVERIFY(p.state.saveBlocked.startsWith(expected));
    }

    // Lines that no section takes are said once, with their numbers and the first of them, over
    // the lists of what could be read; saving stays off until they are fixed, and a file read
    // with good sense says nothing.
    void unreadLinesAreToldOnce_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QString>("told"); // the box's first line; %1 the file
        QTest::newRow("an empty line inside a section")
            << "hole.ini"
            << "Kelbo ne sait pas lire les lignes 14 à 16 et 20 à 23 du fichier de données (la "
               "première contient : « 03 »). Corrigez ou supprimez ces lignes dans le fichier %1.";
        QTest::newRow("a marker in other letters") << "lowercase-markers.ini"
                                                   << "";
        QTest::newRow("UTF-16") << "utf16-le.ini"
                                << "";
    }

    void unreadLinesAreToldOnce()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QString, told);
        const QByteArray bytes = fixture(fixtureName);
        writeFile(QDir(kelboFolder()).filePath(QStringLiteral("Kelbconf.ini")), bytes);
        Program p;
        QVERIFY(p.startHidden());

        const ScanResult scan = ScanReminders(bytes, Today, Settings::defaults());
        QCOMPARE(lines(p.list("List1")), scan.List1);
        QVERIFY(!scan.List1.isEmpty());
        if (told.isEmpty()) {
            QCOMPARE(p.messages.texts(), QStringList());
            QCOMPARE(p.state.saveBlocked, QString());
            return;
        }
        const QString expected = told.arg(dataFilePath());
        QCOMPARE(p.messages.shown.size(), 1);
        QCOMPARE(p.messages.shown.first().text.section(u'\n', 0, 0), expected);
        QVERIFY(p.state.saveBlocked.startsWith(expected));
        p.principal.refreshLists();
        p.principal.activate();
        QCOMPARE(p.messages.shown.size(), 1);
    }

    // Once the folder can be used again, saving is allowed again.
    void usableAgainAllowsSaving()
    {
        const QString folder = kelboFolder();
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        {
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        Program p;
        QVERIFY(p.startHidden());
        QVERIFY(!p.state.saveBlocked.isEmpty());
        QVERIFY(QFile::remove(folder));
        installDataFile(QStringLiteral("window-lists.ini"));
        p.principal.refreshLists();
        QCOMPARE(p.state.saveBlocked, QString());
        QCOMPARE(p.messages.shown.size(), 1);
        QVERIFY(p.list("List1")->count() > 0);
    }

    // The icons, at every size a tray, a title bar or a notification asks for, and the
    // configuration window's two pictures.
    void resources_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("icon");
        for (const char *name : {"giftbox", "candle1", "candle2", "candle3", "candle4"})
            QTest::newRow(name) << QString::fromLatin1(name) << true;
        for (const char *name : {":/giftbox.svg", ":/handshake.svg"})
            QTest::newRow(name) << QString::fromLatin1(name) << false;
    }

    void resources()
    {
        QFETCH(QString, name);
        QFETCH(bool, icon);
        if (!icon) {
            QVERIFY(!QIcon(name).pixmap(32, 32).isNull());
            return;
        }
        const QIcon drawn = kelboIcon(name);
        for (const int size : {16, 22, 24, 32, 48, 64, 128}) {
            const QPixmap pixmap = drawn.pixmap(size, size);
            QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(size, size));
            // Drawn, not blank: some pixels are opaque, and the corners are not.
            const QImage image = pixmap.toImage();
            QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
            int opaque = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    opaque += qAlpha(image.pixel(x, y)) == 255;
            QVERIFY2(opaque >= image.width(), qPrintable(QString::number(size)));
        }
        QVERIFY(kelboIcon(QStringLiteral("no-such-icon")).isNull());
    }

    // The birthday tune, among the resources (copied as the switch file at a first run) and as
    // the build installs it in Kelbo's data folder to be played: 8-bit mono 22050 Hz PCM, 58579
    // bytes of samples (about 2.7 s).
    void clips_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<quint32>("minSamples");
        QTest::addColumn<quint32>("maxSamples");
        QTest::newRow("birthday") << Principal::BirthdayClip << 58579U << 58579U;
        QTest::newRow("installed tune") << QStringLiteral(KELBO_TUNE) << 58579U << 58579U;
    }

    void clips()
    {
        QFETCH(QString, path);
        QFETCH(quint32, minSamples);
        QFETCH(quint32, maxSamples);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        QVERIFY(wav.size() >= 44); // the RIFF, format and data headers
        // Little-endian fields read byte by byte, 0 past the end.
        const auto field = [&wav](int at, int size) {
            quint32 value = 0;
            for (int i = size - 1; i >= 0; --i)
                value = value << 8 | quint8(at + i < wav.size() ? wav[at + i] : 0);
            return value;
        };
        const auto u16 = [&field](int at) { return quint16(field(at, 2)); };
        const auto u32 = [&field](int at) { return field(at, 4); };
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u16(20), quint16(1));     // PCM
        QCOMPARE(u16(22), quint16(1));     // one channel
        QCOMPARE(u32(24), quint32(22050)); // samples per second
        QCOMPARE(u16(34), quint16(8));     // bits per sample
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QVERIFY(u32(40) >= minSamples && u32(40) <= maxSamples);
        QVERIFY(wav.size() >= 44 + qsizetype(u32(40)));
        // Not silence: some samples stray far from the middle value 128.
        const QByteArray samples = wav.mid(44, u32(40));
        QVERIFY(std::any_of(samples.begin(), samples.end(), [](char c) {
            return std::abs(int(static_cast<unsigned char>(c)) - 128) > 40;
        }));
    }
};

QTEST_MAIN(TestPrincipalStart)
#include "tst_principalstart.moc"
