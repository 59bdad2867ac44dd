#include "data/datafile.h"
#include "data/state.h"
#include "main/daywatch.h"
#include "main/modicone.h"
#include "main/notifications.h"
#include "main/principal.h"
#include "scan/scan.h"
#include "scriptedmessages.h"
#include "testsupport.h"
#include "windowfakes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtEndian>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The fixtures' lists are written for this Thursday.
const QDate Today(2026, 3, 12);
// The wait for a tray, shortened from its 30 seconds.
constexpr int GraceMs = 300;

// Makes a fixture the data file; a delay of 0 or more replaces its start-up delay (0).
void installDataFile(const QString &name, int delay = -1)
{
    // The bytes are edited here in memory, so the file on disk gets the result while the fixture
    // is left as it is.
    QByteArray bytes = fixture(name);
    // The pattern needs the fixture's exact CRLF layout with the delay line reading 0. If the
    // pattern is not found, replace changes nothing and the fixture's own delay stays. A delay of
    // 59 turns the line into " 59 ", which keeps the wait long enough for a click or a close to be
    // what ends it.
    if (delay >= 0)
        bytes.replace("[Configuration]\r\n 0 \r\n",
                      "[Configuration]\r\n " + QByteArray::number(delay) + " \r\n");
    // dataFilePath() is where the window reads its data from, as listsOfThePass checks through
    // state.DataFilePath.
    writeFile(dataFilePath(), bytes);
}

// Creates the sound switch in the Kelbo folder with only a four-byte RIFF tag. The alerts test
// expects the birthday clip to play when this file is present, whatever its content.
void installSoundSwitch()
{
    writeFile(QDir(kelboFolder()).filePath(QStringLiteral("Kelsnd.wav")), "RIFF");
}

// Gives the lines' texts in row order. An empty list gives an empty QStringList, which the tests
// compare with QStringList().
QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// A tooltip as the tray's tooltip window shows it: as rich text when it looks like markup. A
// rich text that would wrap in a narrow tooltip is marked.
QString shownText(const QString &toolTip)
{
    // A text not taken for markup is returned unchanged, so a plain tooltip compares as typed.
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    // A width of 40 pixels stands for a narrow tooltip, in which rich text that can wrap spans
    // several lines. A paragraph styled white-space:pre, as the XEmbed tooltip in
    // toolTipByTray_data is, keeps to one line at any width.
    document.setTextWidth(40);
    // Without this, lineCount would be read before any layout and give 0. Since 0 is not 1, every
    // rich tooltip would then be marked as wrapped.
    document.size(); // lays the text out
    int lines = 0;
    // Every block adds its own lines, so a text of two paragraphs is marked even when neither
    // paragraph wraps.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    // No-break spaces become plain spaces, so the result compares equal to a list line typed with
    // ordinary spaces.
    const QString text = document.toPlainText().replace(QChar::Nbsp, u' ');
    // A rich text laid out on one line comes back as its plain text. One laid out on two lines
    // comes back prefixed with "(wrapped) ", so any comparison with the list line fails and the
    // failure shows the wrap.
    return lines == 1 ? text : QStringLiteral("(wrapped) ") + text;
}

// Records, in order, when the window is shown and hidden.
class VisibilityLog : public QObject
{
public:
    // The filter sees only the events sent after it is installed. Tests therefore make the log
    // before Form_Load to watch the start-up display, and after it to watch later passes alone.
    explicit VisibilityLog(QWidget *window) { window->installEventFilter(this); }
    // Show and Hide in the order they arrived. For a start-up display the tests expect exactly
    // {Show, Hide}.
    QList<QEvent::Type> events;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other event types are ignored, so the log can be compared with exact lists such as
        // {Show, Hide}.
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            events.append(event->type());
        // Returning false passes every event on to the window, so logging changes nothing the
        // window does.
        return false;
    }
};

// The main window with stand-ins for the date, the sounds, the message boxes and the tray's
// presence. `trayKind` is the tray the desktop has at each look; a test may change it.
struct Program {
    explicit Program(bool trayAvailable = true,
                     const QStringList &frames = Modicone::defaultFramePaths())
        : trayKind(trayAvailable ? TrayPresence::Kind::XEmbed : TrayPresence::Kind::None),
          tray(
              [this] {
                  // Each call counts as one look at the desktop's tray. trayLooksOncePerSecond
                  // reads this count to check how often the tray is polled.
                  ++trayLooks;
                  // trayKind is read at each call, not captured once. A test that changes it
                  // later, as lateTray does, therefore makes the next look find a tray.
                  return trayKind;
              },
              frames),
          principal(state, messages, alerts, clock, tray, notifications)
    {
    }

    // Finds a child of the main window by type and object name, searching the whole tree below it.
    // A missing control ends the whole run through qFatal, so no caller goes on with a null
    // pointer.
    template <typename T> T *control(const char *name)
    {
        T *found = principal.findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }
    QListWidget *list(const char *name) { return control<QListWidget>(name); }
    QTimer *timer1() { return control<QTimer>("Timer1"); }
    QMenu *edition() { return control<QMenu>("edition"); }
    // The watch is looked up as a child of the window. Tests call its check() to stand for a look
    // at the clock.
    DayWatch *dayWatch() { return control<DayWatch>("DayWatch"); }

    // Emits Timer1's timeout at once through the meta-object, without waiting for its 500 ms
    // interval. The animation tests expect one frame step per call once the icon is set up.
    void tick() { QMetaObject::invokeMethod(timer1(), "timeout"); }

    // The tray kind the next look will report. Changing it between looks stands for a panel
    // appearing, or for a tray of another kind.
    TrayPresence::Kind trayKind;
    // Counts every look made since this Program was built.
    int trayLooks = 0;
    KelboState state;
    ScriptedMessages messages;
    CountingAlerts alerts;
    // Starts at Today. Tests move clock.date before a pass to stand for another day.
    FixedClock clock{Today};
    // Declared before principal, which receives it, so it is built before the window and destroyed
    // after it.
    Modicone tray;
    RecordingNotifications notifications;
    Principal principal;
};

// What the notifications carried: "tray: text", or "bus PICTURE: text"; a title other than
// "Kelbo" is listed before its message.
QStringList sentMessages(const RecordingNotifications &notifications)
{
    QStringList out;
    for (const RecordingNotifications::Sent &s : notifications.sent) {
        // A title is listed only when it differs from Kelbo. The expectations in
        // notifications_data have no title lines, so they also check that each of those
        // notifications is titled Kelbo.
        if (s.title != QStringLiteral("Kelbo"))
            out.append(QStringLiteral("title: ") + s.title);
        // Bus messages show the picture's file name alone, so ":/candle1.svg" is listed as
        // candle1.svg.
        out.append(s.tray
                       ? QStringLiteral("tray: ") + s.text
                       : QStringLiteral("bus %1: %2").arg(QFileInfo(s.picture).fileName(), s.text));
    }
    return out;
}

// The centre of the row's rectangle in viewport coordinates, where QTest mouse events on the
// viewport must land. row must be a valid row of the list.
QPoint centreOfLine(QListWidget *list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

// A point 10 pixels from the left and 3 above the bottom of the viewport. The fixtures' lists are
// short enough that no line reaches it, so a click there selects nothing, as row -1 in
// listClicks_data expects.
QPoint belowTheLines(QListWidget *list)
{
    return {10, list->viewport()->height() - 3};
}
} // namespace

class TestPrincipal : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // A test may have left a plain file where the folder goes.
        QFile::remove(kelboFolder());
        // The sound switch and the other files are written inside this folder, so each test starts
        // without them. Whichever of the two removals finds nothing at the path simply fails and
        // changes nothing.
        QDir(kelboFolder()).removeRecursively();
    }

    // Checks the window's fixed shape straight after construction and before any Form_Load: its
    // flags, titles and texts, the stopped Timer1, the edition menu and the tab order.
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
        // Timer1 is set to 500 ms but stays stopped until a pass finds a birthday of today, as
        // alerts and noAlertWithoutToday show.
        QCOMPARE(p.timer1()->interval(), 500);
        QVERIFY(!p.timer1()->isActive());

        QStringList menu;
        for (const QAction *action : p.edition()->actions())
            menu.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(menu, QStringList({"Configuration", "-", "Quitter"}));

        QStringList tabOrder;
        // The walk starts from the widget that holds or would get the focus. It follows the focus
        // chain and skips widgets that do not take Tab focus, taking five steps, one per expected
        // name.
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
    void layoutFitsTheTexts()
    {
        Program p;
        // The layout is given in twips, 15 to a pixel at factor 1. At that factor the window's
        // 4695 by 4530 twips make 313 by 302 pixels; at factor 1.5 they make 469.5 by 453, within
        // a pixel once rounded.
        const double factor = p.principal.scaleFactor();
        QVERIFY(factor >= 1.0);
        const auto px = [factor](int twips) { return twips * factor / 15.0; };
        QVERIFY(qAbs(p.principal.width() - px(4695)) <= 1);
        QVERIFY(qAbs(p.principal.height() - px(4530)) <= 1);
        // Equal minimum and maximum sizes fix the window's size, so nothing can resize it away
        // from the scaled layout.
        QCOMPARE(p.principal.minimumSize(), p.principal.maximumSize());

        for (const QPushButton *button : p.principal.findChildren<QPushButton *>()) {
            // TextShowMnemonic measures the text the way the button shows it, with the & taken
            // out. The button must leave 8 spare pixels across and 4 down.
            const QSize text = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
            QVERIFY2(text.width() + 8 <= button->width(), qPrintable(button->text()));
            QVERIFY2(text.height() + 4 <= button->height(), qPrintable(button->text()));
        }
        for (const QGroupBox *frame : p.principal.findChildren<QGroupBox *>()) {
            const int title = frame->fontMetrics().horizontalAdvance(frame->title());
            QVERIFY2(title < frame->width(), qPrintable(frame->title()));
            const QListWidget *list = frame->findChild<QListWidget *>();
            // Each list must start below one line of the title's font, so the title does not cover
            // the list. This relies on every group box holding a list.
            QVERIFY2(frame->fontMetrics().height() <= list->y(), qPrintable(frame->title()));
        }
        const QLabel *credit = p.control<QLabel>("Label1");
        QVERIFY(credit->fontMetrics().horizontalAdvance(credit->text()) < credit->width());
        QVERIFY(credit->fontMetrics().height() <= credit->height());

        // The proportions stay: the buttons share the lists' outer edges.
        const QListWidget *list1 = p.list("List1");
        // The left edges must match exactly, while the right edges are allowed one pixel of
        // rounding.
        QCOMPARE(p.control<QPushButton>("Command2")->x(), list1->x());
        QVERIFY(qAbs(p.control<QPushButton>("Command1")->geometry().right() -
                     list1->geometry().right()) <= 1);
    }

    void listsOfThePass()
    {
        // Each list holds the fixture's lines for 12 March, with markup such as <b> and <i> kept
        // as typed text. The tray tip is the appointment line due today, here the first line of
        // List3.
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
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
        QCOMPARE(p.state.TrayTip, QStringLiteral("Aujourd'hui dernier jour pour : Dentiste"));
        QCOMPARE(p.state.DataFilePath, dataFilePath());
        QVERIFY(p.messages.shown.isEmpty());
    }

    // flags are the two lines after the delay in the [Configuration] section. The last two rows
    // show that either flag set to 0 stops the start-up display.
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
        // One replace sets the delay and both flags, but it matches only while the fixture reads
        // 0, 1 and 1 there.
        bytes.replace("[Configuration]\r\n 0 \r\n 1 \r\n 1 ",
                      "[Configuration]\r\n " + QByteArray::number(delay) + " \r\n" + flags);
        writeFile(dataFilePath(), bytes);
        Program p;
        VisibilityLog log(&p.principal);
        bool visibleDuringWait = false;
        // Queued before Form_Load, the single shot fires 300 ms into Form_Load's wait. With a 1 s
        // delay the window must be visible at that moment.
        QTimer::singleShot(300, &p.principal, [&] { visibleDuringWait = p.principal.isVisible(); });
        QElapsedTimer clock;
        clock.start();
        p.principal.Form_Load();
        const qint64 elapsed = clock.elapsed();

        QVERIFY(!p.principal.isVisible());
        QVERIFY(p.state.StartupDone);
        QVERIFY(!p.state.HideRequested);
        if (shown) {
            QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
            // With a 1 s delay Form_Load must take at least 950 ms; the 50 ms of slack allows for
            // coarse timers.
            QVERIFY(elapsed >= delay * 1000 - 50);
            if (delay > 0)
                QVERIFY(visibleDuringWait);
        } else {
            QVERIFY(log.events.isEmpty());
            // Without a display, Form_Load must not wait out the 1 s delay the fixture asks for.
            QVERIFY(elapsed < 1000);
        }
        QVERIFY(p.tray.isSetUp());
    }

    void masquerEndsTheWait()
    {
        // A 59 s delay is long enough that only the click can end the wait within the 10 s limit
        // below.
        installDataFile(QStringLiteral("window-lists.ini"), 59);
        Program p;
        QTimer::singleShot(200, &p.principal, [&] {
            QVERIFY(p.principal.isVisible());
            QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        p.principal.Form_Load();
        QVERIFY2(clock.elapsed() < 10000, "the wait did not end on \"&Masquer\"");
        QVERIFY(!p.principal.isVisible());
        // A click on Masquer during the wait ends the wait without leaving HideRequested set,
        // unlike the same click after start-up in masquerAfterStart.
        QVERIFY(!p.state.HideRequested);
        QVERIFY(p.tray.isSetUp());
    }

    // A pass during the wait (a save in the configuration window) only refreshes the lists.
    void passDuringTheWaitOnlyRefreshes()
    {
        // The pass at 200 ms runs inside the 1 s wait with the clock moved to 13 March. The log
        // still holds only the start-up Show and Hide, while List3 follows the new day: 8 days to
        // the meeting become 7.
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        Program p;
        VisibilityLog log(&p.principal);
        QTimer::singleShot(200, &p.principal, [&] {
            p.clock.date = Today.addDays(1);
            p.principal.refreshLists();
        });
        p.principal.Form_Load();
        QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
        QCOMPARE(lines(p.list("List3")),
                 QStringList({"Plus que 7 jours pour : Réunion <i>annuelle</i>"}));
    }

    // The log is made after Form_Load, so only the later pass is watched. On 13 March List2 is
    // empty and Marie's birthday goes from 3 days away to 2.
    void laterPassesOnlyRefresh()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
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
        // The settings are set before Form_Load, so the comparison with the defaults below shows
        // what the first run put there.
        p.state.settings = Settings{Cell(9), Cell(0), Cell(0)};
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        VisibilityLog log(&p.principal);
        p.principal.Form_Load();

        QCOMPARE(configuration.count(), 1);
        QVERIFY(!p.principal.isVisible());
        // The window may never have been shown, or may have been shown and hidden again. Either
        // way it must end hidden.
        QVERIFY(log.events.isEmpty() || log.events.last() == QEvent::Hide);
        QCOMPARE(p.state.settings, Settings::defaults());
        QVERIFY(!p.state.StartupDone);
        QCOMPARE(p.state.TrayTip, QStringLiteral("Aucun RDV"));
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
        // There is no second Form_Load here: the first plain refreshLists that finds the file must
        // make the start-up display, ending with Show and then Hide.
        p.principal.refreshLists();
        QVERIFY(p.state.StartupDone);
        QCOMPARE(log.events.mid(log.events.size() - 2),
                 QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
    }

    // The user's switch is spelled in capitals and holds other bytes. After a first run it must
    // keep those bytes and stay the only file in the folder, so no second switch is written under
    // another spelling.
    void firstRunKeepsTheUsersSoundSwitch()
    {
        const QString path = QDir(kelboFolder()).filePath(QStringLiteral("KELSND.WAV"));
        writeFile(path, "mine");
        Program p;
        p.principal.Form_Load();
        QFile sound(path);
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.readAll(), QByteArray("mine"));
        QCOMPARE(QDir(kelboFolder()).entryList(QDir::Files), QStringList({"KELSND.WAV"}));
    }

    // A folder at the data file's path makes reading fail. Unlike a first run with no file, this
    // must give one box, no configuration request, no sound switch and three empty lists.
    void unreadableDataFile()
    {
        QVERIFY(QDir().mkpath(dataFilePath())); // a folder where the file should be
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        p.principal.Form_Load();
        QCOMPARE(p.messages.shown.size(), 1);
        // startsWith leaves room for further lines after the reason.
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
        // Makes the parent folder, then an empty plain file at the folder's own path. The file is
        // closed when plain goes out of scope at the end of this branch.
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
            // The state's last four characters are read in base 8: "file 0200" gives 0200,
            // write-only for the owner, and "file 0444" gives read-only for everyone.
            QVERIFY(state == QStringLiteral("folder 0555")
                        ? mode(folder, 0555)
                        : mode(file, state.right(4).toUInt(nullptr, 8)));
        }

        // Whatever happens, the next test can clean up.
        const auto restore = qScopeGuard([&] {
            // Restores ordinary modes so that init can remove what is left. In the first two rows
            // one or both of these chmod calls fail, and the failure is ignored.
            mode(folder, 0755);
            mode(file, 0644);
        });
        Program p;
        // The start-up display of the test ends at once.
        p.state.HideRequested = true;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        VisibilityLog log(&p.principal);
        p.principal.Form_Load();

        // told uses %1 and %2 as plain markers, and replace fills them. QString::arg would fill
        // the lowest marker present, so a row holding only %2 would wrongly get the folder.
        const QString expected =
            QString(told).replace(QStringLiteral("%1"), folder).replace(QStringLiteral("%2"), file);
        QCOMPARE(p.messages.shown.size(), 1);
        const QString text = p.messages.shown.first().text;
        // Only the first line is compared exactly. The ending is checked below, and any lines in
        // between are left free.
        QCOMPARE(text.section(u'\n', 0, 0), expected);
        QVERIFY2(text.endsWith(
                     QStringLiteral("Kelbo démarre quand même : il montre ce qu'il a pu lire, mais "
                                    "l'enregistrement de la configuration est désactivé.")),
                 qPrintable(text));
        QCOMPARE(p.messages.shown.first().icon, QMessageBox::Warning);
        // saveBlocked must begin with the same first line as the box.
        QVERIFY(p.state.saveBlocked.startsWith(expected));
        QCOMPARE(configuration.count(), 0);

        // The expected lines come from scanning the fixture's bytes directly for 12 March with the
        // default settings, so the readable rows compare with what the scan itself gives.
        const ScanResult scan = ScanReminders(bytes, Today, Settings::defaults());
        QCOMPARE(lines(p.list("List1")), readable ? scan.List1 : QStringList());
        QCOMPARE(lines(p.list("List2")), readable ? scan.List2 : QStringList());
        QCOMPARE(lines(p.list("List3")), readable ? scan.List3 : QStringList());
        QVERIFY(p.state.StartupDone);
        QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show, QEvent::Hide}));
        QVERIFY(p.tray.isSetUp());

        // Said once: later passes say nothing more while nothing changes.
        p.principal.refreshLists();
        // Neither a later pass nor an activation shows the box again while the folder stays as it
        // is.
        p.principal.activate();
        QCOMPARE(p.messages.shown.size(), 1);
        QVERIFY(p.state.saveBlocked.startsWith(expected));
    }

    // Once the folder can be used again, saving is allowed again.
    void usableAgainAllowsSaving()
    {
        // At first the folder is a plain file, so the first pass blocks saving. Once that file is
        // removed and a data file written, the next pass clears saveBlocked and lists the records
        // without a second box.
        const QString folder = kelboFolder();
        QVERIFY(QDir().mkpath(QFileInfo(folder).absolutePath()));
        {
            QFile plain(folder);
            QVERIFY(plain.open(QIODevice::WriteOnly));
        }
        Program p;
        p.state.HideRequested = true;
        p.principal.Form_Load();
        QVERIFY(!p.state.saveBlocked.isEmpty());
        QVERIFY(QFile::remove(folder));
        installDataFile(QStringLiteral("window-lists.ini"));
        p.principal.refreshLists();
        QCOMPARE(p.state.saveBlocked, QString());
        QCOMPARE(p.messages.shown.size(), 1);
        QVERIFY(p.list("List1")->count() > 0);
    }

    // Row -1 clicks below the lines, and the box then shows an empty text. A single click on List1
    // shows nothing, while List3 shows its line on a single click.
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
            // Anything the single click before it showed is dropped, so the comparison concerns
            // the double click alone.
            p.messages.shown.clear();
            QTest::mouseDClick(box->viewport(), Qt::LeftButton, {}, at);
        }
        QCOMPARE(p.messages.texts(), texts);
        // Each box shown here must carry the information icon.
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
        // Counts the lines whose full width exceeds their row, which are the lines drawn cut.
        int cut = 0;
        for (const char *name : {"List1", "List2", "List3"}) {
            QListWidget *list = p.list(name);
            QCOMPARE(list->textElideMode(), Qt::ElideRight);
            QVERIFY2(!list->horizontalScrollBar()->isVisible(), name);
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
            for (int row = 0; row < list->count(); ++row) {
                const QListWidgetItem *item = list->item(row);
                const QRect place = list->visualItemRect(item);
                // Each row must lie inside the viewport's width, so no line widens the list.
                QVERIFY2(place.left() >= 0 && place.right() < list->viewport()->width(),
                         qPrintable(item->text()));
                if (list->fontMetrics().horizontalAdvance(item->text()) > place.width())
                    ++cut;
                // The tooltip, read as the tooltip window would show it, must equal the whole
                // line. A line holding <i> must therefore show its tags as typed, not render them
                // as italics or wrap.
                QCOMPARE(shownText(item->toolTip()), item->text());
            }
        }
        // The long birthday and the long appointment, and only they, do not fit.
        QCOMPARE(cut, 2);
        // List3 keeps all three of its lines despite the long one.
        QCOMPARE(lines(p.list("List3")).size(), 3);

        QListWidget *list3 = p.list("List3");
        // A single click on List3's second line shows that line in full, not its cut form.
        QTest::mouseClick(list3->viewport(), Qt::LeftButton, {}, centreOfLine(list3, 1));
        QCOMPARE(p.messages.texts(),
                 QStringList{QStringLiteral(
                     "Plus que 2 jours pour : Assemblée générale <i>extraordinaire</i> des "
                     "copropriétaires de la résidence des Tilleuls, salle B")});
    }

    void alerts_data()
    {
        QTest::addColumn<bool>("soundSwitch");
        QTest::addColumn<QStringList>("clips");
        QTest::newRow("switch file present") << true << QStringList{Principal::BirthdayClip};
        QTest::newRow("switch file absent") << false << QStringList();
    }

    // The tune plays at most once in a run; the beep sounds at every pass with an appointment
    // of today; the candle burns whenever a birthday of today is listed.
    void alerts()
    {
        QFETCH(bool, soundSwitch);
        QFETCH(QStringList, clips);
        installDataFile(QStringLiteral("window-lists.ini"));
        if (soundSwitch)
            installSoundSwitch();
        Program p;
        p.principal.Form_Load();
        // Form_Load plays the birthday clip when the switch file is present and plays none without
        // it.
        QCOMPARE(p.alerts.clips, clips);
        // SoundPlayed is expected to be set in both rows, whether or not a clip was played.
        QVERIFY(p.state.SoundPlayed);
        QCOMPARE(p.alerts.beeps, 1);
        QVERIFY(p.timer1()->isActive());

        // A second pass on the same day beeps again for today's appointment but plays no clip
        // again.
        p.principal.refreshLists();
        QCOMPARE(p.alerts.clips, clips);
        QCOMPARE(p.alerts.beeps, 2);
    }

    // On 13 March the fixture has no birthday and no appointment due that day. So nothing alerts
    // and Timer1 stays stopped, even with the switch file present.
    void noAlertWithoutToday()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        installSoundSwitch();
        Program p;
        p.clock.date = Today.addDays(1);
        p.principal.Form_Load();
        QVERIFY(p.alerts.clips.isEmpty());
        QCOMPARE(p.alerts.beeps, 0);
        QVERIFY(!p.state.SoundPlayed);
        QVERIFY(!p.timer1()->isActive());
    }

    void animation()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        // After Form_Load with birthdays today the icon shows frame 1. Each tick then steps on
        // through the expected cycle of four frames: 2, 3, 4 and back to 1.
        QCOMPARE(p.tray.record().IconFrame, 1);
        QCOMPARE(p.tray.trayIcon().icon().cacheKey(), p.tray.frame(1).cacheKey());
        QList<int> frames;
        for (int i = 0; i < 6; ++i) {
            p.tick();
            frames.append(p.tray.record().IconFrame);
            // The icon shown must be that very frame, compared by cache key, not merely the
            // recorded number.
            QCOMPARE(p.tray.trayIcon().icon().cacheKey(), p.tray.frame(frames.last()).cacheKey());
        }
        QCOMPARE(frames, QList<int>({2, 3, 4, 1, 2, 3}));
        // Each frame from 1 to IconFrameCount must load; framesMissing covers a frame that does
        // not.
        for (int i = 1; i <= Modicone::IconFrameCount; ++i)
            QVERIFY(!p.tray.frame(i).pixmap(32, 32).isNull());
    }

    // Before the icon is set up (during the start-up wait) the animation changes nothing.
    void noAnimationBeforeTheIcon()
    {
        // The record holds frame 0 until the icon exists. A tick during the wait leaves it at 0,
        // and the icon starts at frame 1 once it is set up.
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        Program p;
        int frameDuringWait = -1;
        QTimer::singleShot(200, &p.principal, [&] {
            p.tick();
            frameDuringWait = p.tray.record().IconFrame;
        });
        p.principal.Form_Load();
        QCOMPARE(frameDuringWait, 0);
        QCOMPARE(p.tray.record().IconFrame, 1);
    }

    void toolTip_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tip");
        QTest::newRow("no appointment") << "example.ini"
                                        << "Aucun RDV";
        QTest::newRow("appointment of today") << "window-lists.ini"
                                              << "Aujourd'hui dernier jour pour : Dentiste";
        QTest::newRow("cut after 64 characters")
            << "window-long-tip.ini"
            << "Plus que 3 jours pour : Signature chez le notaire de l'acte de v";
    }

    void toolTip()
    {
        QFETCH(QString, file);
        QFETCH(QString, tip);
        installDataFile(file);
        Program p;
        p.principal.Form_Load();
        // In each row szTip has exactly TipLength characters, padding included. Trimming it gives
        // the text, and the icon's own tooltip must show that same text.
        QCOMPARE(p.tray.record().szTip.size(), Modicone::TipLength);
        QCOMPARE(p.tray.record().szTip.trimmed(), tip);
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()), tip);
    }

    // Every pass refreshes the tooltip, and a text that looks like markup shows as typed.
    void toolTipFollowsLaterPasses()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()),
                 QStringLiteral("Aujourd'hui dernier jour pour : Dentiste"));

        p.clock.date = Today.addDays(1);
        // A left click on the icon while the window is hidden makes a pass on the new date, which
        // moves the tip to the meeting 7 days away.
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()),
                 QStringLiteral("Plus que 7 jours pour : Réunion <i>annuelle</i>"));

        // Writing example.ini and making a pass brings the tip back to "Aucun RDV", as in the
        // first row of toolTip_data.
        installDataFile(QStringLiteral("example.ini"));
        p.principal.refreshLists();
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()), QStringLiteral("Aucun RDV"));
    }

    void leftClickOnTheIcon()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        QVERIFY(!p.principal.isVisible());
        QVERIFY(p.tray.trayIcon().isVisible());

        p.clock.date = Today.addDays(1);
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(p.principal.isVisible());
        // The click made a pass on 13 March, when no birthday falls, so List2 is empty.
        QCOMPARE(lines(p.list("List2")), QStringList());

        // Visible already: no pass.
        p.clock.date = Today;
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Trigger);
        // Back on 12 March a pass would list two birthdays. List2 stays empty, so a click while
        // the window is visible makes no pass.
        QCOMPARE(lines(p.list("List2")), QStringList());
        QVERIFY(p.principal.isVisible());
    }

    // The menu is the icon's own, so that the tray draws it (a DBusMenu for a StatusNotifierItem
    // host): "Configuration", a separator, "Quitter". Kelbo opens no menu window itself.
    void trayMenu()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        QSignalSpy quit(&p.principal, &Principal::quitRequested);

        QMenu *menu = p.tray.trayIcon().contextMenu();
        QVERIFY(menu);
        QStringList items;
        for (const QAction *action : menu->actions())
            items.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        QCOMPARE(items, QStringList({"Configuration", "-", "Quitter"}));

        // A context activation must open no popup of Kelbo's own and must not show the window. The
        // 50 ms wait gives any popup time to appear before the check.
        emit p.tray.trayIcon().activated(QSystemTrayIcon::Context);
        QTest::qWait(50);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(!p.principal.isVisible());

        menu->actions().at(0)->trigger();
        QCOMPARE(configuration.count(), 1);
        // The third action is Quitter, the second being the separator. Quitting hides the icon and
        // leaves the window hidden.
        menu->actions().at(2)->trigger();
        QCOMPARE(quit.count(), 1);
        QVERIFY(!p.tray.trayIcon().isVisible());
        QVERIFY(!p.principal.isVisible());
    }

    void otherTrayEventsDoNothing()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        // These activation reasons must neither show the window nor open the edition menu.
        for (auto reason :
             {QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Unknown})
            emit p.tray.trayIcon().activated(reason);
        QVERIFY(!p.principal.isVisible());
        QVERIFY(!p.edition()->isVisible());
    }

    // The window's own mouse moves are never taken for the icon's codes.
    void mouseMovesAreNotTrayEvents()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        p.principal.show();
        p.principal.hide();
        // Each move's x position equals one of the icon's button codes. A handler that read a
        // move's x as a tray code would react here, but the window must stay hidden and the menu
        // closed.
        for (int x : {Modicone::LeftButtonDown, Modicone::RightButtonDown}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(x, 5),
                             p.principal.mapToGlobal(QPointF(x, 5)), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QCoreApplication::sendEvent(&p.principal, &move);
        }
        QVERIFY(!p.principal.isVisible());
        QVERIFY(!p.edition()->isVisible());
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
        // After start-up, Masquer sets HideRequested, unlike the same click during the start-up
        // wait.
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
        // Asking for the configuration leaves the window open.
        QVERIFY(p.principal.isVisible());
    }

    void closingTheWindowEndsTheProgram()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p;
        p.principal.Form_Load();
        p.principal.show();
        QSignalSpy quit(&p.principal, &Principal::quitRequested);
        // close() returns true, so the close is accepted. It sends one quit request and the icon
        // is hidden.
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
        // Closing the window 200 ms into a 59 s wait must end Form_Load well within 10 s, with one
        // quit request and no icon set up.
        QTimer::singleShot(200, &p.principal, [&] { p.principal.close(); });
        QElapsedTimer clock;
        clock.start();
        p.principal.Form_Load();
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(quit.count(), 1);
        QVERIFY(!p.tray.isSetUp());
        QVERIFY(!p.tray.trayIcon().isVisible());
    }

    // No tray at all: after the grace, the error box, and the window stays for good.
    void noTray()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        // With no tray the icon waits GraceMs, 300 ms here, for one to appear. Form_Load returns
        // before that, with the window shown and no box yet.
        Program p(false);
        p.tray.setGrace(GraceMs);
        VisibilityLog log(&p.principal);
        p.principal.Form_Load();
        QVERIFY(p.tray.isWaiting());
        QCOMPARE(p.messages.texts(), QStringList());
        QVERIFY(p.principal.isVisible());
        // QTRY_COMPARE keeps polling far longer than the 300 ms grace, until the error box has
        // been shown.
        QTRY_COMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-O"}));
        QCOMPARE(p.messages.shown.first().icon, QMessageBox::NoIcon);
        // The log holds a single Show: with no tray, the start-up display does not hide the
        // window.
        QCOMPARE(log.events, QList<QEvent::Type>({QEvent::Show}));
        QVERIFY(!p.tray.isSetUp());
        QVERIFY(!p.tray.trayIcon().isVisible());

        // A later pass does not show the error box again, and the window stays visible.
        p.principal.refreshLists();
        QCOMPARE(p.messages.shown.size(), 1);
        QVERIFY(p.principal.isVisible());

        // The window can still be hidden by hand with Masquer.
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(!p.principal.isVisible());
    }

    void noTrayAtFirstRun()
    {
        // With no data file as well, the configuration is requested once, and the missing tray is
        // still reported after the grace with the window shown.
        Program p(false);
        p.tray.setGrace(GraceMs);
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        p.principal.Form_Load();
        QCOMPARE(configuration.count(), 1);
        QTRY_COMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-O"}));
        QVERIFY(p.principal.isVisible());
    }

    void noTrayWithoutStartupDisplay()
    {
        QByteArray bytes = fixture(QStringLiteral("window-lists.ini"));
        // Sets to 0 the first flag after the delay, the one the row "not shown at start-up"
        // clears. The window starts hidden and is shown only once the tray is found missing.
        bytes.replace("[Configuration]\r\n 0 \r\n 1 ", "[Configuration]\r\n 0 \r\n 0 ");
        writeFile(dataFilePath(), bytes);
        Program p(false);
        p.tray.setGrace(GraceMs);
        p.principal.Form_Load();
        QVERIFY(!p.principal.isVisible());
        QTRY_COMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-O"}));
        QVERIFY(p.principal.isVisible());
    }

    void framesMissing()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        QStringList frames = Modicone::defaultFramePaths();
        // The third frame points to a resource that does not exist, so the icon is not set up. The
        // expected box differs from the missing-tray box, the window stays visible, and a tick
        // leaves frame 0.
        frames[2] = QStringLiteral(":/no-such-frame.svg");
        Program p(true, frames);
        p.principal.Form_Load();
        QCOMPARE(p.messages.texts(), QStringList({"Erreur V99100-Icn-C"}));
        QVERIFY(p.principal.isVisible());
        QVERIFY(!p.tray.isSetUp());
        QVERIFY(!p.tray.trayIcon().isVisible());
        p.tick();
        QCOMPARE(p.tray.record().IconFrame, 0);
    }

    void lateTray_data()
    {
        QTest::addColumn<int>("graceMs");
        QTest::addColumn<int>("arrivalMs"); // after the set-up
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("windowAfter");
        QTest::newRow("within the grace: no box, the window hides")
            << 5000 << 300 << QStringList() << false;
        QTest::newRow("after the grace: the box, the window stays")
            << 200 << 600 << QStringList{"Erreur V99100-Icn-O"} << true;
    }

    // A panel that starts after Kelbo: the icon goes in with the first look that finds a tray,
    // with the latest tooltip and today's message; the candle then burns down.
    void lateTray()
    {
        QFETCH(int, graceMs);
        QFETCH(int, arrivalMs);
        QFETCH(QStringList, boxes);
        QFETCH(bool, windowAfter);
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p(false);
        p.tray.setGrace(graceMs);
        p.principal.Form_Load();
        QVERIFY(p.principal.isVisible());
        QVERIFY(!p.tray.isSetUp());
        QCOMPARE(p.notifications.sent.size(), 0);
        p.clock.date = Today.addDays(1);
        p.principal.refreshLists(); // a later pass: the icon must go in with its tooltip

        // The tray kind changes arrivalMs from now. The QTRY timeout of arrivalMs plus 3 s leaves
        // room for looks made at most once a second.
        QTimer::singleShot(arrivalMs, &p.principal,
                           [&p] { p.trayKind = TrayPresence::Kind::XEmbed; });
        QTRY_VERIFY_WITH_TIMEOUT(p.tray.isSetUp(), arrivalMs + 3000);
        QVERIFY(!p.tray.isWaiting());
        QVERIFY(p.tray.trayIcon().isVisible());
        // The tip comes from the later pass on 13 March, not from Form_Load's pass, so the icon
        // goes in with the latest tooltip.
        QCOMPARE(shownText(p.tray.trayIcon().toolTip()),
                 QStringLiteral("Plus que 7 jours pour : Réunion <i>annuelle</i>"));
        QCOMPARE(p.messages.texts(), boxes);
        // Within the grace the window hides once the icon is in. After the grace the box has been
        // shown and the window stays.
        QCOMPARE(p.principal.isVisible(), windowAfter);
        // Today's message, held back while there was no tray, goes to the tray once the icon
        // exists.
        QCOMPARE(sentMessages(p.notifications).size(), 1);
        QVERIFY(p.notifications.sent.first().tray);

        // The birthday of the first pass: the candle burns down now that the icon is in.
        const int frame = p.tray.record().IconFrame;
        // The frame must change by itself, driven by the running Timer1, since Form_Load's pass
        // found birthdays on 12 March.
        QTRY_VERIFY(p.tray.record().IconFrame != frame);
        // Waiting past the grace checks that no late box appears once the icon is in.
        QTest::qWait(graceMs + 200);
        QCOMPARE(p.messages.texts(), boxes);
        QTest::mouseClick(p.control<QPushButton>("Command2"), Qt::LeftButton);
        QVERIFY(!p.principal.isVisible());
    }

    // While it waits, Kelbo looks for a tray once a second at most, and never once the icon is in.
    void trayLooksOncePerSecond()
    {
        installDataFile(QStringLiteral("window-lists.ini"));
        Program p(false);
        p.principal.Form_Load();
        const int atSetUp = p.trayLooks;
        QTest::qWait(2500);
        // In 2.5 s, looks made once a second give two or three, depending on when the first falls.
        QVERIFY2(p.trayLooks - atSetUp >= 2 && p.trayLooks - atSetUp <= 3,
                 qPrintable(QString::number(p.trayLooks - atSetUp)));
        // A tray of another kind than XEmbed is enough for the icon to go in.
        p.trayKind = TrayPresence::Kind::StatusNotifier;
        QTRY_VERIFY(p.tray.isSetUp());
        const int atIcon = p.trayLooks;
        QTest::qWait(2200);
        // Once the icon is set up, the count must not move during 2.2 s.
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
        // The kind is set before Form_Load, so the first look already finds it.
        p.trayKind = kind;
        p.clock.date = Today.addDays(1);
        p.principal.Form_Load();
        QCOMPARE(p.tray.kind(), kind);
        QCOMPARE(p.tray.trayIcon().toolTip(), toolTip);
        // Read back as rich text, either tooltip gives the line as typed, tags included.
        QTextDocument shown;
        shown.setHtml(toolTip);
        QCOMPARE(shown.toPlainText().replace(QChar::Nbsp, u' '),
                 QStringLiteral("Plus que 7 jours pour : Réunion <i>annuelle</i>"));
    }

    void notificationBody_data()
    {
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("body");
        QTest::newRow("a service that reads markup")
            << true << "Aujourd'hui dernier jour pour : &lt;b&gt;Dentiste&lt;/b&gt; &amp; Cie";
        QTest::newRow("a plain-text service")
            << false << "Aujourd'hui dernier jour pour : <b>Dentiste</b> & Cie";
    }

    // body escapes the text only for a service that reads markup: <b> becomes &lt;b&gt; and &
    // becomes &amp;. A plain-text service gets the text unchanged.
    void notificationBody()
    {
        QFETCH(bool, markup);
        QFETCH(QString, body);
        QCOMPARE(
            DesktopNotifications::body(
                QStringLiteral("Aujourd'hui dernier jour pour : <b>Dentiste</b> & Cie"), markup),
            body);
    }

    void dayChange_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("later");
        QTest::addColumn<QStringList>("List2");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<int>("beeps");
        QTest::addColumn<bool>("tunePlayed");
        QTest::addColumn<bool>("animated");
        const QStringList none;
        const QStringList zoeAndMarc{"C'est l'anniversaire de <b>Zoé</b> pour ses 36 ans",
                                     "C'est l'anniversaire Marc aujourd'hui !"};
        const QString dentist = QStringLiteral("Aujourd'hui dernier jour pour : Dentiste");
        // Each row gives: the start and later dates, then List2 and the tip after the change, the
        // total beeps, whether the tune has played, and whether Timer1 runs.
        QTest::newRow("birthdays and an appointment start today")
            << Today.addDays(-1) << Today << zoeAndMarc << dentist << 1 << true << true;
        QTest::newRow("the birthdays are over")
            << Today << Today.addDays(1) << none
            << "Plus que 7 jours pour : Réunion <i>annuelle</i>" << 1 << true << false;
        // The tune plays once in a run: the birthday of a later day only lights the candle.
        QTest::newRow("awake again days later, another birthday")
            << Today << Today.addDays(3)
            << QStringList{"C'est l'anniversaire de Marie pour ses 56 ans"}
            << "Plus que 5 jours pour : Réunion <i>annuelle</i>" << 1 << true << true;
        // With the same date, check finds no change and makes no pass, so everything keeps
        // Form_Load's values.
        QTest::newRow("the same day: no pass")
            << Today << Today << zoeAndMarc << dentist << 1 << true << true;
        // 11 March has no birthday or appointment of its own, so nothing alerts. The meeting of 20
        // March is 9 days away.
        QTest::newRow("the same day without a reminder")
            << Today.addDays(-1) << Today.addDays(-1) << none
            << "Plus que 9 jours pour : Réunion <i>annuelle</i>" << 0 << false << false;
    }

    // Kelbo runs for days: when the date moves on, a pass shows the new day by itself, with the
    // new day's alerts and without the start-up display.
    void dayChange()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, later);
        QFETCH(QStringList, List2);
        QFETCH(QString, tip);
        QFETCH(int, beeps);
        QFETCH(bool, tunePlayed);
        QFETCH(bool, animated);
        installDataFile(QStringLiteral("window-lists.ini"));
        installSoundSwitch();
        Program p;
        p.clock.date = start;
        p.principal.Form_Load();
        const QStringList List1Before = lines(p.list("List1"));
        // When the candle burns, two ticks take the frame from 1 to 3, so a reset to 1 after the
        // change can be seen.
        p.tick();
        p.tick();
        const int frameBefore = p.tray.record().IconFrame;
        VisibilityLog log(&p.principal);

        p.clock.date = later;
        // check() stands for the watch's timer firing: when the date has moved on, it makes a
        // pass.
        p.dayWatch()->check();
        QCOMPARE(lines(p.list("List2")), List2);
        QCOMPARE(p.tray.record().szTip.trimmed(), tip);
        QCOMPARE(p.alerts.beeps, beeps);
        QCOMPARE(p.alerts.clips, tunePlayed ? QStringList{Principal::BirthdayClip} : QStringList());
        QCOMPARE(p.timer1()->isActive(), animated);
        QVERIFY(log.events.isEmpty());
        QVERIFY(!p.principal.isVisible());
        if (later == start) {
            QCOMPARE(lines(p.list("List1")), List1Before);
            // On the same day nothing is redone, so the frame stays where the ticks left it.
            QCOMPARE(p.tray.record().IconFrame, frameBefore);
        } else {
            QVERIFY(lines(p.list("List1")) != List1Before);
            // Yesterday's candle is put out; a birthday of today lights it again from the start.
            QCOMPARE(p.tray.record().IconFrame, 1);
            if (animated) {
                p.tick();
                QCOMPARE(p.tray.record().IconFrame, 2);
            }
        }
    }

    // Before the first save there is no file: a new day opens no second configuration window.
    void dayChangeAtTheFirstRun()
    {
        Program p;
        QSignalSpy configuration(&p.principal, &Principal::configurationRequested);
        p.principal.Form_Load();
        p.clock.date = Today.addDays(1);
        p.dayWatch()->check();
        // The count stays at one: the new day's pass finds no file, so it neither asks for the
        // configuration again nor notifies.
        QCOMPARE(configuration.count(), 1);
        QVERIFY(p.notifications.sent.isEmpty());
    }

    // The watch looks at the clock again after each look, never more than a minute later.
    void dayWatchTimer()
    {
        Program p;
        auto *timer = p.dayWatch()->findChild<QTimer *>();
        QVERIFY(timer);
        for (int i = 0; i < 2; ++i) {
            QVERIFY(timer->isActive());
            // The interval asked for: a coarse timer may add up to a second to what remains.
            QVERIFY(timer->interval() > 0 && timer->interval() <= 60000);
            // As the single shot fires: the timer stops, then signals.
            timer->stop();
            // Emitting timeout by hand after stop() imitates the single shot firing. The watch
            // must start the timer again for its next look.
            QMetaObject::invokeMethod(timer, "timeout");
        }
        QVERIFY(timer->isActive());
    }

    void nextLookAtTheClock_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("wait");
        // The times are given in UTC, which has no daylight-saving jumps to alter the expected
        // waits.
        const auto at = [](QDate day, QTime time) { return QDateTime(day, time, Qt::UTC); };
        QTest::newRow("midday") << at(Today, QTime(12, 0)) << 60000;
        QTest::newRow("midnight") << at(Today, QTime(0, 0)) << 60000;
        QTest::newRow("a minute and a half before midnight")
            << at(Today, QTime(23, 58, 30)) << 60000;
        // Thirty seconds before midnight the wait is 30000 ms to midnight plus 1000, that is
        // 31000, so the look falls just after the date changes. A minute and a half before, 91000
        // exceeds the cap and gives 60000.
        QTest::newRow("half a minute before midnight") << at(Today, QTime(23, 59, 30)) << 31000;
        // 100 ms to midnight plus one second gives 1100.
        QTest::newRow("just before midnight") << at(Today, QTime(23, 59, 59, 900)) << 1100;
        // The same rule holds across a year's end and on to 29 February: 10 s plus 1 gives 11000,
        // and 15 s plus 1 gives 16000.
        QTest::newRow("New Year's Eve") << at(QDate(2026, 12, 31), QTime(23, 59, 50)) << 11000;
        QTest::newRow("the end of February in a leap year")
            << at(QDate(2028, 2, 28), QTime(23, 59, 45)) << 16000;
    }

    void nextLookAtTheClock()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, wait);
        QCOMPARE(DayWatch::msecsToNextCheck(now), wait);
    }

    void notifications_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QDate>("firstDay");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<QDate>("secondDay");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("service"); // a notification service on the session bus
        // "tray: text", or "bus PICTURE: text" for Kelbo's own message through the service
        QTest::addColumn<QStringList>("sentFirst");
        QTest::addColumn<QStringList>("sentSecond"); // what the second pass adds

        // Records read day|month|year|name. Zoé, born in 1990, turns 36 in 2026, while Marc's year
        // of 0 gives a line with no age.
        const QString zoe = QStringLiteral("12|03|1990|Zoé");
        const QString marc = QStringLiteral("12|03|0|Marc");
        const QString dentist = QStringLiteral("12|03|2026|Dentiste");
        const QString meeting = QStringLiteral("20|03|2026|Réunion");
        // Start-up delay 0: the start-up display ends at once.
        const auto dataFile = [](const QStringList &birthdays, const QStringList &appointments) {
            // The :: reaches the shared dataFile helper, not this lambda of the same name. The
            // configuration text sets a delay of 0 and both flags to 1.
            return ::dataFile(birthdays, appointments, QStringLiteral(" 0 \r\n 1 \r\n 1 \r\n"));
        };
        const QByteArray today = dataFile({zoe, marc}, {dentist, meeting});
        const QString todayLines = QStringLiteral("C'est l'anniversaire de Zoé pour ses 36 ans\n"
                                                  "C'est l'anniversaire Marc aujourd'hui !\n"
                                                  "Aujourd'hui dernier jour pour : Dentiste");
        const QStringList none;

        // Today's file has two birthdays on 12 March and the dentist that day, so the message
        // holds three lines. The meeting of 20 March is not of today.
        QTest::newRow("a birthday today, then the same day again")
            << today << Today << today << Today << true << false
            << QStringList{"tray: " + todayLines} << none;
        // Adding Ana's birthday on the same day makes a new line of today. The second pass then
        // sends all four lines, not only the new one.
        QTest::newRow("a new line the same day")
            << today << Today << dataFile({zoe, marc, QStringLiteral("12|03|2000|Ana")}, {dentist})
            << Today << true << false << QStringList{"tray: " + todayLines}
            << QStringList{"tray: C'est l'anniversaire de Zoé pour ses 36 ans\n"
                           "C'est l'anniversaire Marc aujourd'hui !\n"
                           "C'est l'anniversaire de Ana pour ses 26 ans\n"
                           "Aujourd'hui dernier jour pour : Dentiste"};
        // Removing lines on the same day sends nothing.
        QTest::newRow("a line gone and back the same day")
            << today << Today << dataFile({zoe}, {dentist, meeting}) << Today << true << false
            << QStringList{"tray: " + todayLines} << none;
        // The same line on two days: the next day starts afresh.
        const QByteArray twoDays = dataFile({marc, QStringLiteral("13|03|0|Marc")}, {});
        // Marc's birthday on 12 and 13 March gives the same text both days, yet the 13th announces
        // it again.
        QTest::newRow("the next day")
            << twoDays << Today << twoDays << Today.addDays(1) << true << false
            << QStringList{"tray: C'est l'anniversaire Marc aujourd'hui !"}
            << QStringList{"tray: C'est l'anniversaire Marc aujourd'hui !"};
        // On 11 March nothing is of today, so nothing is sent on either pass.
        QTest::newRow("nothing today") << today << Today.addDays(-1) << today << Today.addDays(-1)
                                       << true << false << none << none;
        // An empty second file leaves the first in place, since notifications() writes the second
        // only when it is not empty.
        QTest::newRow("an appointment of today")
            << dataFile({}, {dentist, meeting}) << Today << QByteArray() << Today << true << false
            << QStringList{"tray: Aujourd'hui dernier jour pour : Dentiste"} << none;
        // With a notification service, Kelbo's own message goes there, tray or not: the candle
        // for a birthday, the gift box for appointments only.
        QTest::newRow("a service and a tray")
            << today << Today << today << Today << true << true
            << QStringList{"bus candle1.svg: " + todayLines} << none;
        QTest::newRow("a service, an appointment of today")
            << dataFile({}, {dentist, meeting}) << Today << QByteArray() << Today << true << true
            << QStringList{"bus giftbox.svg: Aujourd'hui dernier jour pour : Dentiste"} << none;
        // With a service, the message goes out on the bus at once, even without a tray.
        QTest::newRow("a service and no tray")
            << today << Today << today << Today << false << true
            << QStringList{"bus candle1.svg: " + todayLines} << none;
        QTest::newRow("a service and no tray, the next day")
            << twoDays << Today << twoDays << Today.addDays(1) << false << true
            << QStringList{"bus candle1.svg: C'est l'anniversaire Marc aujourd'hui !"}
            << QStringList{"bus candle1.svg: C'est l'anniversaire Marc aujourd'hui !"};
        // Neither a service nor a tray yet: the message waits for the icon (lateTray).
        QTest::newRow("no service, no tray")
            << today << Today << today << Today << false << false << none << none;
    }

    // A pass that finds a line of today not yet announced today tells the desktop, once, with all
    // of today's lines; the first pass's message waits for the tray icon.
    void notifications()
    {
        QFETCH(QByteArray, first);
        QFETCH(QDate, firstDay);
        QFETCH(QByteArray, second);
        QFETCH(QDate, secondDay);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, service);
        QFETCH(QStringList, sentFirst);
        QFETCH(QStringList, sentSecond);
        writeFile(dataFilePath(), first);
        Program p(trayAvailable);
        // service is set before Form_Load, so the first pass already sees it.
        p.notifications.service = service;
        p.clock.date = firstDay;
        p.principal.Form_Load();
        QCOMPARE(sentMessages(p.notifications), sentFirst);

        // Clearing the record makes the second comparison hold only what the second pass adds.
        p.notifications.sent.clear();
        if (!second.isEmpty())
            writeFile(dataFilePath(), second);
        p.clock.date = secondDay;
        // A new date goes through the day watch, as in dayChange; the same date goes through a
        // plain pass.
        if (secondDay != firstDay)
            p.dayWatch()->check();
        else
            p.principal.refreshLists();
        QCOMPARE(sentMessages(p.notifications), sentSecond);
    }

    // A pass during the start-up display, before the tray icon exists, announces nothing twice.
    void notificationDuringTheWait()
    {
        installDataFile(QStringLiteral("window-lists.ini"), 1);
        Program p;
        QTimer::singleShot(200, &p.principal, [&] { p.principal.refreshLists(); });
        p.principal.Form_Load();
        // The pass 200 ms into the 1 s wait and Form_Load's own pass together send a single
        // message, and that message goes to the tray.
        QCOMPARE(p.notifications.sent.size(), 1);
        QVERIFY(p.notifications.sent.first().tray);
    }

    void resources_data()
    {
        QTest::addColumn<QString>("path");
        for (const char *name : {":/giftbox.svg", ":/handshake.svg", ":/candle1.svg",
                                 ":/candle2.svg", ":/candle3.svg", ":/candle4.svg"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void resources()
    {
        QFETCH(QString, path);
        // Each icon must render at 32 by 32. A path with no resource behind it gives a null
        // pixmap.
        QVERIFY(!QIcon(path).pixmap(32, 32).isNull());
    }

    // Both built-in clips: 8-bit mono 22050 Hz PCM. The birthday tune has 58579 bytes of samples
    // (about 2.7 s); the beep is short.
    void clips_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<quint32>("minSamples");
        QTest::addColumn<quint32>("maxSamples");
        QTest::newRow("birthday") << Principal::BirthdayClip << 58579U << 58579U;
        QTest::newRow("beep") << SystemAlerts::BeepClip << 2205U << 11025U; // 0.1 to 0.5 s
    }

    void clips()
    {
        QFETCH(QString, path);
        QFETCH(quint32, minSamples);
        QFETCH(quint32, maxSamples);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        // These helpers read the header's little-endian fields. The offsets assume the plain
        // 44-byte header, with a 16-byte fmt chunk followed directly by data.
        const auto u16 = [&wav](int at) {
            return qFromLittleEndian<quint16>(wav.constData() + at);
        };
        const auto u32 = [&wav](int at) {
            return qFromLittleEndian<quint32>(wav.constData() + at);
        };
        QCOMPARE(wav.left(4), QByteArray("RIFF"));
        QCOMPARE(wav.mid(8, 8), QByteArray("WAVEfmt "));
        QCOMPARE(u16(20), quint16(1));     // PCM
        QCOMPARE(u16(22), quint16(1));     // one channel
        QCOMPARE(u32(24), quint32(22050)); // samples per second
        QCOMPARE(u16(34), quint16(8));     // bits per sample
        // The data chunk's length, read at offset 40, is its byte count, one byte per sample in
        // 8-bit mono.
        QCOMPARE(wav.mid(36, 4), QByteArray("data"));
        QVERIFY(u32(40) >= minSamples && u32(40) <= maxSamples);
        // The file must hold every byte the data chunk claims.
        QVERIFY(wav.size() >= 44 + qsizetype(u32(40)));
        // Not silence: some samples stray far from the middle value 128.
        const QByteArray samples = wav.mid(44, u32(40));
        QVERIFY(std::any_of(samples.begin(), samples.end(), [](char c) {
            // The cast to unsigned char first puts each byte in 0 to 255, so a byte of 200 gives
            // 72 from the middle value rather than a negative number.
            return std::abs(int(static_cast<unsigned char>(c)) - 128) > 40;
        }));
    }
};

// Builds the QApplication the widgets need and runs TestPrincipal's slots in declaration order,
// calling init before each test.
QTEST_MAIN(TestPrincipal)
#include "tst_principal.moc"
