// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon: the alerts of today, the candle's animation, the tooltip, the clicks and the
// menu, and a desktop whose tray is missing or comes late.

#include "data/soundswitch.h"
#include "files/paths.h"
#include "tst_principalsupport.h"

#include <QRegularExpression>

// The informative text under "Erreur V99100-Icn-O", naming the start entry at entry.
QString noTrayAdvice(const QString &entry)
{
    return QStringLiteral(
               "Ce bureau n'a pas de zone de notification où placer l'icône de Kelbo\u00a0: sa "
               "fenêtre "
               "reste donc ouverte.\n\n"
               "Sous GNOME, installez et activez l'extension «\u00a0AppIndicator and "
               "KStatusNotifierItem "
               "Support\u00a0» (paquet gnome-shell-extension-appindicator). Sous sway, Hyprland "
               "ou i3, ajoutez une zone de notification à "
               "votre barre "
               "(le module «\u00a0tray\u00a0» de waybar, ou i3bar). Dès qu'une zone de "
               "notification "
               "apparaît, Kelbo y place son icône, sans redémarrer.\n\n"
               "Pour que Kelbo ne démarre plus à l'ouverture de session, remplacez le contenu du "
               "fichier "
               "%1 (créez-le au besoin) par ces quatre lignes\u00a0:\n"
               "[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Kelbo\n"
               "Hidden=true")
        .arg(entry);
}

// Sets HOME for the life of the guard (the home folder decides how the start entry is written).
class HomeGuard
{
public:
    explicit HomeGuard(const QByteArray &home) : m_old(qgetenv("HOME")) { qputenv("HOME", home); }
    ~HomeGuard() { qputenv("HOME", m_old); }
    HomeGuard(const HomeGuard &) = delete;
    HomeGuard &operator=(const HomeGuard &) = delete;

private:
    QByteArray m_old;
};

class TestPrincipalTray : public QObject
{
    Q_OBJECT

private slots:
    void init() { removeKelboFolder(); }

    void alerts_data()
    {
        QTest::addColumn<bool>("soundSwitch");
        QTest::addColumn<int>("tunes");
        QTest::newRow("switch file present") << true << 1;
        QTest::newRow("switch file absent") << false << 0;
    }

    // The tune plays at most once in a run; the beep sounds at every pass with an appointment
    // of today; the candle burns whenever a birthday of today is listed.
    void alerts()
    {
        QFETCH(bool, soundSwitch);
        QFETCH(int, tunes);
        installDataFile(QStringLiteral("window-lists.ini"));
        if (soundSwitch)
            installSoundSwitch();
        Program p;
        QVERIFY(p.start());
        QCOMPARE(p.alerts.tunes, tunes);
        QCOMPARE(p.alerts.beeps, 1);
        QVERIFY(p.timer1()->isActive());

        // The tune's turn of the day is over, played or not: a switch file that comes later
        // waits for the next day.
        installSoundSwitch();
        p.principal.refreshLists();
        QCOMPARE(p.alerts.tunes, tunes);
        QCOMPARE(p.alerts.beeps, 2);
    }

    void noAlertWithoutToday()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        installSoundSwitch();
        Program p;
        p.clock.date = Today.addDays(1);
        QVERIFY(p.start());
        QCOMPARE(p.alerts.tunes, 0);
        QCOMPARE(p.alerts.beeps, 0);
        QVERIFY(!p.timer1()->isActive());
        // No turn of the tune was taken: the day it is due, it plays.
        p.clock.date = Today;
        p.principal.refreshLists();
        QCOMPARE(p.alerts.tunes, 1);
    }

    void animation()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        QCOMPARE(p.tray.frameIndex(), 1);
        QCOMPARE(p.tray.trayIcon().icon().cacheKey(), p.tray.frame(1).cacheKey());
        QList<int> frames;
        for (int i = 0; i < 6; ++i) {
            p.tick();
            frames.append(p.tray.frameIndex());
            QCOMPARE(p.tray.trayIcon().icon().cacheKey(), p.tray.frame(frames.last()).cacheKey());
        }
        QCOMPARE(frames, QList<int>({2, 3, 4, 1, 2, 3}));
        for (int i = 1; i <= Modicone::IconFrameCount; ++i)
            QVERIFY(!p.tray.frame(i).pixmap(32, 32).isNull());
    }

    // Before the icon is set up (during the start-up wait) the animation changes nothing.
    void noAnimationBeforeTheIcon()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        Program p;
        int frameDuringWait = -1;
        QTimer::singleShot(200, &p.principal, [&] {
            p.tick();
            frameDuringWait = p.tray.frameIndex();
        });
        QVERIFY(p.start());
        QCOMPARE(frameDuringWait, 0);
        QCOMPARE(p.tray.frameIndex(), 1);
    }

    void toolTip_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("tip");
        // An appointment of today; the file is UTF-8 as soon as the text needs it.
        const auto today = [](const QString &text) {
            QByteArray bytes = dataFile({}, {QStringLiteral("12|03|2026|@")},
                                        QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n"));
            return bytes.replace('@', text.toUtf8());
        };
        QTest::newRow("no appointment") << fixture("example.ini") << "Aucun RDV";
        QTest::newRow("appointment of today")
            << fixture("window-lists.ini") << "Aujourd'hui dernier jour pour : Dentiste";
        QTest::newRow("cut after the last whole word")
            << fixture("window-long-tip.ini")
            << "Plus que 3 jours pour : Signature chez le notaire de l'acte de…";
        QTest::newRow("cut after the last whole word, today")
            << today("Signature chez le notaire de l'acte de vente")
            << "Aujourd'hui dernier jour pour : Signature chez le notaire de…";
        QTest::newRow("64 characters, kept whole")
            << today("Visite annuelle chez le dentiste")
            << "Aujourd'hui dernier jour pour : Visite annuelle chez le dentiste";
        QTest::newRow("a word that ends right before the ellipsis")
            << today("Visite annuelle chez le docteur A. Martin")
            << "Aujourd'hui dernier jour pour : Visite annuelle chez le docteur…";
        QTest::newRow("a word too long to leave out")
            << today("https://visio.example.org/salle/conseil-municipal")
            << "Aujourd'hui dernier jour pour : https://visio.example.org/salle…";
        QTest::newRow("never half a character")
            << today("Pot-de-départ-à-la-retraite-de🎂Lucie")
            << "Aujourd'hui dernier jour pour : Pot-de-départ-à-la-retraite-de…";
    }

    void toolTip()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, tip);
        writeFile(dataFilePath(), data);
        Program p;
        QVERIFY(p.start());
        QVERIFY(p.tray.tip().size() <= Modicone::TipLength);
        QCOMPARE(p.tray.tip(), tip);
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()), tip);
    }

    // Every pass refreshes the tooltip, and a text that looks like markup shows as typed.
    void toolTipFollowsLaterPasses()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()),
                 QStringLiteral("Aujourd'hui dernier jour pour : Dentiste"));

        p.clock.date = Today.addDays(1);
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()),
                 QStringLiteral("Plus que 7 jours pour : Réunion <i>annuelle</i>"));

        installDataFile(QStringLiteral("example.ini"));
        p.principal.refreshLists();
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()), QStringLiteral("Aucun RDV"));
    }

    void leftClickOnTheIcon()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        QVERIFY(!p.principal.isVisible());
        QVERIFY(p.tray.trayIcon().isVisible());

        p.clock.date = Today.addDays(1);
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(p.principal.isVisible());
        QCOMPARE(lines(p.list("List2")), QStringList());

        // Visible already: no pass.
        p.clock.date = Today;
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QCOMPARE(lines(p.list("List2")), QStringList());
        QVERIFY(p.principal.isVisible());
    }

    // The menu is the icon's own, so that the tray draws it (a DBusMenu for a StatusNotifierItem
    // host): "Configuration", a separator, "Quitter". Kelbo opens no menu window itself.
    void trayMenu()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QSignalSpy quit(&p.principal, &Principal::quitRequested);

        QMenu *menu = p.tray.trayIcon().contextMenu();
        QVERIFY(menu);
        QStringList items;
        for (const QAction *action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, QStringList({"Configuration", "-", "Quitter"}));

        emit p.tray.trayIcon().activated(QSystemTrayIcon::Context);
        QTest::qWait(50);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(!p.principal.isVisible());

        menu->actions().at(0)->trigger();
        QCOMPARE(configuration.count(), 1);
        menu->actions().at(2)->trigger();
        QCOMPARE(quit.count(), 1);
        QVERIFY(!p.tray.trayIcon().isVisible());
        QVERIFY(!p.principal.isVisible());
    }

    // What the tray says for each of the tray's reasons: a click activates, the menu is asked
    // for, anything else says nothing.
    void traySignals_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<int>("activated");
        QTest::addColumn<int>("menu");
        QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << 1 << 0;
        QTest::newRow("menu") << int(QSystemTrayIcon::Context) << 0 << 1;
        QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << 0 << 0;
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick) << 0 << 0;
        QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << 0 << 0;
    }

    void traySignals()
    {
        QFETCH(int, reason);
        QFETCH(int, activated);
        QFETCH(int, menu);
        Program p;
        QSignalSpy activations(&p.tray, &Modicone::activated);
        QSignalSpy menus(&p.tray, &Modicone::menuRequested);
        emit p.tray.trayIcon().activated(QSystemTrayIcon::ActivationReason(reason));
        QCOMPARE(activations.count(), activated);
        QCOMPARE(menus.count(), menu);
    }

    void otherTrayEventsDoNothing()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        for (auto reason :
             {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown})
            emit p.tray.trayIcon().activated(reason);
        QVERIFY(!p.principal.isVisible());
        QVERIFY(!p.edition()->isVisible());
    }

    // The window's own mouse moves are never taken for clicks on the icon.
    void mouseMovesAreNotTrayEvents()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        p.principal.show();
        p.principal.hide();
        for (int x = 0; x < p.principal.width(); x += 4) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 5),
                             p.principal.mapToGlobal(QPointF(x, 5)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&p.principal, &move);
        }
        QVERIFY(!p.principal.isVisible());
        QVERIFY(!p.edition()->isVisible());
    }

    // The start entry is named in the configuration folder the test runs with, written with "~"
    // only when that folder is inside the home folder.
    void noTray_data()
    {
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString parent = QFileInfo(config).absolutePath();
        const QString entry = config + QStringLiteral("/autostart/kelbo.desktop");
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("entry");
        QTest::newRow("configuration outside the home folder")
            << QStringLiteral("/nonexistent-home") << entry;
        QTest::newRow("configuration inside the home folder")
            << parent
            << QStringLiteral("~/") + QFileInfo(config).fileName() +
                   QStringLiteral("/autostart/kelbo.desktop");
        // A home folder whose name starts the configuration folder's is not its parent (its
        // name: the configuration folder's, less its last letter).
        if (QFileInfo(config).fileName().size() > 1)
            QTest::newRow("home folder named like the start of the path")
                << config.chopped(1) << entry;
    }

    // No tray at all: after the grace, the error box, and the window stays for good.
    void noTray()
    {
        QFETCH(QString, home);
        QFETCH(QString, entry);
        const HomeGuard guard(QFile::encodeName(home));
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p(false);
        p.tray.setGrace(GraceMs);
        VisibilityLog log(&p.principal);
        QVERIFY(p.start());
        QVERIFY(p.tray.isWaiting());
        QCOMPARE(p.messages.texts(), QStringList());
        QVERIFY(p.principal.isVisible());
        QTRY_COMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-O"}));
        QCOMPARE(p.messages.shown.first().icon, QMessageBox::NoIcon);
        // Under the error, what is missing and what to do, in French typography: a
        // non-breaking space before a colon and inside guillemets.
        const QString advice = p.messages.shown.first().informativeText;
        QCOMPARE(advice, noTrayAdvice(entry));
        QVERIFY(
            !advice.contains(QRegularExpression(QStringLiteral("[^\u00a0][:;!?»]|«[^\u00a0]"))));
        QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show}));
        QVERIFY(!p.tray.isSetUp());
        QVERIFY(!p.tray.trayIcon().isVisible());

        p.principal.refreshLists();
        QCOMPARE(p.messages.shown.size(), 1);
        QVERIFY(p.principal.isVisible());

        // "Masquer" leaves the window in the taskbar (masquerWithoutTray).
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(p.principal.isMinimized());
    }

    void noTrayAtFirstRun()
    {
        Program p(false);
        p.tray.setGrace(GraceMs);
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QVERIFY(p.start());
        QCOMPARE(configuration.count(), 1);
        QTRY_COMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-O"}));
        QVERIFY(p.principal.isVisible());
    }

    void noTrayWithoutStartupDisplay()
    {
        QByteArray bytes = fixture(QStringLiteral("window-lists.ini"));
        bytes.replace("[Configuration]\r\n 0 \r\n 1 ", "[Configuration]\r\n 0 \r\n 0 ");
        writeFile(dataFilePath(), bytes);
        Program p(false);
        p.tray.setGrace(GraceMs);
        QVERIFY(p.start());
        QVERIFY(!p.principal.isVisible());
        QTRY_COMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-O"}));
        QVERIFY(p.principal.isVisible());
    }

    void framesMissing()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        QStringList frames = Modicone::defaultFrameNames();
        frames[2] = QStringLiteral("no-such-frame");
        Program p(true, frames);
        QVERIFY(p.start());
        QCOMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-C"}));
        // A tray is there: the advice for a desktop without one does not belong here.
        QCOMPARE(p.messages.shown.first().informativeText, QString());
        QVERIFY(p.principal.isVisible());
        QVERIFY(!p.tray.isSetUp());
        QVERIFY(!p.tray.trayIcon().isVisible());
        p.tick();
        QCOMPARE(p.tray.frameIndex(), 0);

        // No icon will ever come: "Masquer" leaves the window in the taskbar.
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(p.principal.isVisible());
        QVERIFY(p.principal.isMinimized());
        QCOMPARE(p.principal.windowType(), Qt::Window);
    }

    void masquerWithoutTray_data()
    {
        QTest::addColumn<int>("graceMs");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("after the error box") << GraceMs << QStringList{"Erreur V99100-Icn-O"};
        QTest::newRow("within the grace") << 60000 << QStringList();
    }

    // While there is no icon, "Masquer" minimises the window to the taskbar, where a tool window
    // has no entry: it becomes a plain window there. Once a tray comes and the icon is in, that
    // window goes into the tray, and from then on "Masquer" hides the window, a tool window again,
    // as usual.
    void masquerWithoutTray()
    {
        QFETCH(int, graceMs);
        QFETCH(QStringList, boxes);
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p(false);
        p.tray.setGrace(graceMs);
        QVERIFY(p.start());
        QTRY_COMPARE(p.messages.texts(), boxes);
        QVERIFY(p.principal.isVisible());
        QCOMPARE(p.principal.windowType(), Qt::Tool);

        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(p.principal.isVisible());
        QVERIFY(p.principal.isMinimized());
        QCOMPARE(p.principal.windowType(), Qt::Window);
        QVERIFY(!p.tray.trayIcon().isVisible());

        p.trayKind = TrayPresence::Kind::XEmbed;
        QTRY_VERIFY(p.tray.isSetUp());
        QVERIFY(p.tray.trayIcon().isVisible());
        QVERIFY(!p.principal.isVisible());
        QCOMPARE(p.principal.windowType(), Qt::Tool);

        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(p.principal.isVisible());
        QVERIFY(!p.principal.isMinimized());
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(!p.principal.isVisible());
        QCOMPARE(p.principal.windowType(), Qt::Tool);
        QCOMPARE(p.messages.texts(), boxes);
    }

    // After the error box the window stays up when the icon comes: the user hides it, and it goes
    // into the tray, without its taskbar entry.
    void masquerOnceTheIconCame()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p(false);
        p.tray.setGrace(GraceMs);
        QVERIFY(p.start());
        QTRY_COMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-O"}));
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(p.principal.isMinimized());
        // Back from the taskbar before the tray comes.
        p.principal.showNormal();
        p.trayKind = TrayPresence::Kind::XEmbed;
        QTRY_VERIFY(p.tray.isSetUp());
        QVERIFY(p.principal.isVisible());

        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(!p.principal.isVisible());
        QCOMPARE(p.principal.windowType(), Qt::Tool);
    }

    void minimisedWindowComesBack_data()
    {
        QTest::addColumn<bool>("minimised"); // otherwise only behind another window
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("pass");
        QTest::newRow("minimised, left click on the icon") << true << "tray" << true;
        QTest::newRow("minimised, a second start") << true << "activate" << true;
        QTest::newRow("behind another window, left click on the icon") << false << "tray" << false;
        QTest::newRow("behind another window, a second start") << false << "activate" << true;
    }

    // A window manager that draws a minimise button whatever the hints lets the user minimise the
    // window, which as a tool window then has no taskbar entry: a click on the icon and a second
    // start restore it, raise it and make it the active window. A pass runs, as for a hidden
    // window, except for a click while the window is on screen already.
    void minimisedWindowComesBack()
    {
        QFETCH(bool, minimised);
        QFETCH(QString, how);
        QFETCH(bool, pass);
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        QVERIFY(p.start());
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(QTest::qWaitForWindowActive(&p.principal));
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        if (minimised) {
            p.principal.setWindowState(p.principal.windowState() | Qt::WindowMinimized);
            QVERIFY(p.principal.isMinimized());
        }

        p.clock.date = Today.addDays(1);
        if (how == QLatin1String("tray"))
            emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        else
            p.principal.activate();
        QVERIFY(p.principal.isVisible());
        QVERIFY(!p.principal.isMinimized());
        QVERIFY(QTest::qWaitForWindowActive(&p.principal));
        QCOMPARE(lines(p.list("List2")).isEmpty(), pass);
    }

    void lateTray_data()
    {
        QTest::addColumn<int>("graceMs");
        QTest::addColumn<int>("arrivalMs"); // after the set-up
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("windowAfter");
        QTest::addColumn<int>("balloons"); // today's message from the icon once it is in
        QTest::newRow("within the grace: no box, the window hides")
            << 5000 << 300 << QStringList() << false << 1;
        // Without a tray the window, kept on screen, has told today's lines.
        QTest::newRow("after the grace: the box, the window stays")
            << 200 << 600 << QStringList{"Erreur V99100-Icn-O"} << true << 0;
    }

    // A panel that starts after Kelbo: the icon goes in with the first look that finds a tray,
    // with the latest tooltip and, unless the window told it, today's message; the candle then
    // burns down.
    void lateTray()
    {
        QFETCH(int, graceMs);
        QFETCH(int, arrivalMs);
        QFETCH(QStringList, boxes);
        QFETCH(bool, windowAfter);
        QFETCH(int, balloons);
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p(false);
        p.tray.setGrace(graceMs);
        QVERIFY(p.start());
        QVERIFY(p.principal.isVisible());
        QVERIFY(!p.tray.isSetUp());
        QCOMPARE(p.notifications.sent.size(), 0);
        p.clock.date = Today.addDays(1);
        p.principal.refreshLists(); // a later pass: the icon must go in with its tooltip

        QTimer::singleShot(arrivalMs, &p.principal,
                           [&p] { p.trayKind = TrayPresence::Kind::XEmbed; });
        QTRY_VERIFY_WITH_TIMEOUT(p.tray.isSetUp(), arrivalMs + 3000);
        QVERIFY(!p.tray.isWaiting());
        QVERIFY(p.tray.trayIcon().isVisible());
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()),
                 QStringLiteral("Plus que 7 jours pour : Réunion <i>annuelle</i>"));
        QCOMPARE(p.messages.texts(), boxes);
        QCOMPARE(p.principal.isVisible(), windowAfter);
        QCOMPARE(sentMessages(p.notifications).size(), balloons);
        QVERIFY(p.notifications.sent.isEmpty() || p.notifications.sent.first().tray);

        // The birthday of the first pass: the candle burns down now that the icon is in.
        const int frame = p.tray.frameIndex();
        QTRY_VERIFY(p.tray.frameIndex() != frame);
        QTest::qWait(graceMs + 200);
        QCOMPARE(p.messages.texts(), boxes);
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(!p.principal.isVisible());
    }

    // Messages from the icon take turns: one that comes while a balloon is up waits for the end
    // of its time, or for a click on it, instead of taking its place at once.
    void balloonsTakeTurns()
    {
        Program p;
        QCOMPARE(p.tray.setup(NoAppointmentTip), Modicone::Setup::Done);
        auto *turn = p.tray.findChild<QTimer *>(QStringLiteral("TrayBalloon"));
        QVERIFY(turn);
        const auto balloon = [&p] {
            return p.tray.balloonTitle() + QStringLiteral(": ") + p.tray.balloonText();
        };
        const auto timeIsUp = [turn] {
            QVERIFY(turn->isActive());
            turn->stop();
            QMetaObject::invokeMethod(turn, "timeout");
        };
        p.tray.showMessage(QStringLiteral("Pendant votre absence"), QStringLiteral("Le 11/03 : A"));
        p.tray.showMessage(QStringLiteral("Kelbo"), QStringLiteral("B"));
        p.tray.showMessage(QStringLiteral("Kelbo"), QStringLiteral("C"));
        QCOMPARE(balloon(), QStringLiteral("Pendant votre absence: Le 11/03 : A"));
        timeIsUp();
        QCOMPARE(balloon(), QStringLiteral("Kelbo: B"));
        emit p.tray.trayIcon().messageClicked();
        QCOMPARE(balloon(), QStringLiteral("Kelbo: C"));
        timeIsUp();
        QVERIFY(!turn->isActive());
        p.tray.showMessage(QStringLiteral("Kelbo"), QStringLiteral("D"));
        QCOMPARE(balloon(), QStringLiteral("Kelbo: D"));
    }

    // While it waits, Kelbo looks for a tray once a second at most, and never once the icon is in.
    void trayLooksOncePerSecond()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p(false);
        QVERIFY(p.start());
        const int atSetUp = p.trayLooks;
        QTest::qWait(2500);
        QVERIFY2(p.trayLooks - atSetUp >= 2 && p.trayLooks - atSetUp <= 3,
                 qPrintable(QString::number(p.trayLooks - atSetUp)));
        p.trayKind = TrayPresence::Kind::StatusNotifier;
        QTRY_VERIFY(p.tray.isSetUp());
        const int atIcon = p.trayLooks;
        QTest::qWait(2200);
        QCOMPARE(p.trayLooks, atIcon);
    }

    void toolTipByTray_data()
    {
        QTest::addColumn<TrayPresence::Kind>("kind");
        QTest::addColumn<QString>("toolTip");
        // Qt's tooltip on XEmbed shows a text that looks like markup as rich text: it gets the
        // escaped text in a one-line paragraph. A StatusNotifierItem host reads every tooltip as
        // markup: it gets every text escaped.
        QTest::newRow("XEmbed") << TrayPresence::Kind::XEmbed
                                << "<p style=\"white-space:pre\">Plus que 7 jours pour : Réunion "
                                   "&lt;i&gt;annuelle&lt;/i&gt;</p>";
        QTest::newRow("StatusNotifierItem")
            << TrayPresence::Kind::StatusNotifier
            << "Plus que 7 jours pour : Réunion &lt;i&gt;annuelle&lt;/i&gt;";
    }

    void toolTipByTray()
    {
        QFETCH(TrayPresence::Kind, kind);
        QFETCH(QString, toolTip);
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.trayKind = kind;
        p.clock.date = Today.addDays(1);
        QVERIFY(p.start());
        QCOMPARE(p.tray.kind(), kind);
        QCOMPARE(p.tray.trayIcon().toolTip(), toolTip);
        QTextDocument shown;
        shown.setHtml(toolTip);
        QCOMPARE(shown.toPlainText().replace(QChar::Nbsp, u' '),
                 QStringLiteral("Plus que 7 jours pour : Réunion <i>annuelle</i>"));
    }
};

QTEST_MAIN(TestPrincipalTray)
#include "tst_principaltray.moc"
