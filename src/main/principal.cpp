// SPDX-License-Identifier: GPL-3.0-or-later
#include "principal.h"

#include "alerts.h"
#include "data/datastore.h"
#include "data/soundswitch.h"
#include "data/state.h"
#include "datafilewatch.h"
#include "daywatch.h"
#include "files/dataaccess.h"
#include "files/paths.h"
#include "files/privatefile.h"
#include "modicone.h"
#include "notifications.h"
#include "scan/scan.h"
#include "ui/accessibility.h"
#include "ui/bringforward.h"
#include "ui/clock.h"
#include "ui/focusring.h"
#include "ui/icons.h"
#include "ui/messages.h"
#include "ui/readablestyle.h"
#include "ui/tooltips.h"
#include "ui/twips.h"

#include <QAccessible>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTimer>

const QString Principal::BirthdayClip = QStringLiteral(":/birthday.wav");
const QString Principal::CandlePicture = QStringLiteral("candle1");
const QString Principal::GiftPicture = QStringLiteral("giftbox");
const QString Principal::WaitingForFileTip = QStringLiteral("En attente du fichier de données");

namespace
{
// The window's client area and its controls, in twips.
constexpr int ClientWidthTwips = 4695;
constexpr QSize ClientTwips(ClientWidthTwips, 4530);
constexpr QRect ComingFrameTwips(0, 0, ClientWidthTwips, 1575);
constexpr QRect TodayFrameTwips(0, 1560, ClientWidthTwips, 1215);
constexpr QRect AppointmentFrameTwips(0, 2760, ClientWidthTwips, 975);
constexpr QPoint ListInFrameTwips(120, 240);
constexpr int ListWidthTwips = 4455;
constexpr int ComingListHeightTwips = 1200;
constexpr int TodayListHeightTwips = 810;
constexpr int AppointmentListHeightTwips = 615;
constexpr QRect HideButtonTwips(120, 3840, 1815, 345);
constexpr QRect ConfigurationButtonTwips(2760, 3840, 1815, 345);
constexpr QRect CreditLabelTwips(0, 4320, ClientWidthTwips, 255);

constexpr int AnimationIntervalMs = 500;
// How long the start-up display waits for the birthday tune to begin.
constexpr int TuneLeadMs = 250;

// What the announcer tells under this key are today's lines.
const QString TodayKey = QStringLiteral("today");

// Keeps every line of a list within the list's width: a longer line gets no wider place, so the
// list never scrolls sideways and the line is drawn cut with "…" at its end.
class FittingDelegate : public QStyledItemDelegate
{
public:
    explicit FittingDelegate(QListWidget *list) : QStyledItemDelegate(list), m_list(list) {}

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setWidth(qMin(size.width(), m_list->viewport()->width()));
        return size;
    }

private:
    QListWidget *m_list;
};

// Enter (either key) or Space alone.
bool opensLine(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier &&
           (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Space);
}

// Every pass shows a list from its first line. Clearing drops the current and selected line,
// but leaves the scroll bar where an earlier click put it until the lines are laid out again,
// and the new lines would then be shown from there: the list is put back at its top.
void emptyList(QListWidget *list)
{
    list->clear();
    list->scrollToTop();
}

void fillList(QListWidget *list, const QStringList &lines)
{
    for (const QString &line : lines) {
        auto *item = new QListWidgetItem(line, list);
        item->setToolTip(plainToolTip(line));
    }
}
} // namespace

Principal::Principal(KelboState &state, Messages &messages, Alerts &alerts, const Clock &clock,
                     Modicone &tray, Notifications &notifications, QWidget *parent)
    : QWidget(parent,
              Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_state(state), m_messages(messages), m_alerts(alerts), m_clock(clock), m_tray(tray),
      m_trayTip(NoAppointmentTip), m_announcer(notifications, this)
{
    // A window to screen readers, not the "filler" of a plain widget; its name is its title.
    setAccessibleRole(this, QAccessible::Window);
    useReadableStyle();
    setAccessibleDescription(QStringLiteral("Anniversaires et rendez-vous à venir"));
    setObjectName(QStringLiteral("Principal"));
    setWindowIcon(kelboIcon(QStringLiteral("giftbox")));
    // A line cut at the window's width shows whole as its tooltip, also while the window is not
    // the active one: the start-up display leaves the keyboard where it is.
    setAttribute(Qt::WA_AlwaysShowToolTips);
    createControls();
    layOut();
    connect(&m_tray, &Modicone::activated, this, &Principal::onTrayActivated);
    connect(&m_tray, &Modicone::iconAdded, this, &Principal::trayArrived);
    connect(&m_tray, &Modicone::trayMissing, this, &Principal::trayMissing);
    // The tray draws the menu itself: a DBusMenu on a StatusNotifierItem host, Qt's pop-up on an
    // XEmbed tray.
    m_tray.setContextMenu(trayMenu);
    m_announcer.setFallback([this] { return fallback(); });
    m_announcer.setWindow([this](const QString &key, const QString &title, const QString &text) {
        showInWindow(key, title, text);
    });
    m_dayWatch = new DayWatch(m_clock, this);
    m_dayWatch->setObjectName(QStringLiteral("DayWatch"));
    connect(m_dayWatch, &DayWatch::dayChanged, this, &Principal::newDay);
    m_fileWatch = new DataFileWatch(this);
    m_fileWatch->setObjectName(QStringLiteral("DataFileWatch"));
    connect(m_fileWatch, &DataFileWatch::changed, this, &Principal::dataFileChanged);
    connect(m_fileWatch, &DataFileWatch::conflictCopiesFound, this,
            &Principal::conflictCopiesFound);
}

Principal::~Principal()
{
    // A tune heard later calls nothing that is gone.
    if (m_display == Display::Tune)
        m_alerts.whenTuneHeard([] {});
    // The control holding the keyboard lets go of it while every control is whole: its focus
    // ring draws it as it goes.
    if (QWidget *focused = focusWidget(); focused && focused != this)
        focused->clearFocus();
}

void Principal::createControls()
{
    const auto frame = [this](const char *name, const QString &caption) {
        auto *box = new QGroupBox(caption, this);
        box->setObjectName(QLatin1String(name));
        return box;
    };
    const auto list = [this](const char *name, QGroupBox *frame, const QString &description) {
        auto *box = new QListWidget(frame);
        box->setObjectName(QLatin1String(name));
        // Named after its frame; Enter or Space shows the current line as a click does.
        setAccessibleText(box, frame->title(),
                          description +
                              QStringLiteral(". Entrée ou Espace affiche la ligne choisie."));
        box->installEventFilter(this);
        box->setSelectionMode(QAbstractItemView::SingleSelection);
        box->setEditTriggers(QAbstractItemView::NoEditTriggers);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setTextElideMode(Qt::ElideRight);
        // The lines are laid out again whenever the width left for them changes (a vertical
        // scroll bar that comes or goes).
        box->setResizeMode(QListView::Adjust);
        box->setItemDelegate(new FittingDelegate(box));
        box->viewport()->installEventFilter(this);
        showFocusRing(box);
        return box;
    };
    comingFrame = frame("Frame1", QStringLiteral("Anniversaire à souhaiter"));
    comingBirthdayList =
        list("List1", comingFrame, QStringLiteral("Anniversaires des quatorze jours à venir"));
    todayFrame = frame("Frame2", QStringLiteral("Aujourd'hui c'est l'anniversaire de"));
    todayBirthdayList = list("List2", todayFrame, QStringLiteral("Anniversaires d'aujourd'hui"));
    appointmentFrame = frame("Frame3", QStringLiteral("R.D.V."));
    appointmentList =
        list("List3", appointmentFrame,
             QStringLiteral("Rendez-vous d'aujourd'hui et des quatorze jours à venir"));

    hideButton = new QPushButton(QStringLiteral("&Masquer"), this);
    hideButton->setObjectName(QStringLiteral("Command2"));
    setAccessibleText(
        hideButton, QStringLiteral("Masquer"),
        QStringLiteral("Cache la fenêtre ; Kelbo reste dans la zone de notification"));
    connect(hideButton, &QPushButton::clicked, this, &Principal::onHideClicked);
    configurationButton = new QPushButton(QStringLiteral("&Configuration"), this);
    configurationButton->setObjectName(QStringLiteral("Command1"));
    setAccessibleText(configurationButton, QStringLiteral("Configuration"),
                      QStringLiteral("Ouvre la fenêtre de configuration"));
    connect(configurationButton, &QPushButton::clicked, this, &Principal::onConfigurationClicked);

    creditLabel = new QLabel(this);
    creditLabel->setObjectName(QStringLiteral("Label1"));
    creditLabel->setTextFormat(Qt::PlainText);
    creditLabel->setAlignment(Qt::AlignCenter);
    creditLabel->setText(QStringLiteral("Kelbo %1 — anniversaires et rendez-vous")
                             .arg(QStringLiteral(KELBO_VERSION)));
    creditLabel->setAccessibleDescription(QStringLiteral("Version du programme"));

    setTabOrder(configurationButton, hideButton);
    setTabOrder(hideButton, comingBirthdayList);
    setTabOrder(comingBirthdayList, todayBirthdayList);
    setTabOrder(todayBirthdayList, appointmentList);
    configurationButton->setFocus();

    candleTimer = new QTimer(this);
    candleTimer->setObjectName(QStringLiteral("Timer1"));
    candleTimer->setInterval(AnimationIntervalMs);
    connect(candleTimer, &QTimer::timeout, this, &Principal::onCandleTick);

    m_displayTimer = new QTimer(this);
    m_displayTimer->setObjectName(QStringLiteral("StartupDisplay"));
    m_displayTimer->setSingleShot(true);
    // A coarse timer may end a 5 second display a quarter of a second early.
    m_displayTimer->setTimerType(Qt::PreciseTimer);
    connect(m_displayTimer, &QTimer::timeout, this, [this] {
        if (m_display == Display::Tune)
            showStartupDisplay();
        else
            endStartupDisplay();
    });

    trayMenu = new QMenu(this);
    trayMenu->setObjectName(QStringLiteral("edition"));
    QAction *configuration = trayMenu->addAction(QStringLiteral("Configuration"));
    configuration->setObjectName(QStringLiteral("configuration"));
    connect(configuration, &QAction::triggered, this, &Principal::configurationRequested);
    trayMenu->addSeparator()->setObjectName(QStringLiteral("t1"));
    QAction *quit = trayMenu->addAction(QStringLiteral("Quitter"));
    quit->setObjectName(QStringLiteral("Quitter"));
    connect(quit, &QAction::triggered, this, &Principal::onQuitTriggered);
}

// Places the controls at their twips, scaled once for the whole window so that the captions,
// the buttons and the credit line are never clipped by today's fonts.
void Principal::layOut()
{
    for (QWidget *w : findChildren<QWidget *>())
        w->ensurePolished();
    // A frame's caption must stay above the list it holds.
    const QSize captionTwips(ClientWidthTwips, ListInFrameTwips.y());
    const TwipScale scale = TwipScale::fitting({
        {comingFrame, captionTwips},
        {todayFrame, captionTwips},
        {appointmentFrame, captionTwips},
        {configurationButton, ConfigurationButtonTwips.size()},
        {hideButton, HideButtonTwips.size()},
        {creditLabel, CreditLabelTwips.size()},
    });
    m_scale = scale.factor();

    comingFrame->setGeometry(scale.rect(ComingFrameTwips));
    todayFrame->setGeometry(scale.rect(TodayFrameTwips));
    appointmentFrame->setGeometry(scale.rect(AppointmentFrameTwips));
    const auto placeList = [&scale](QListWidget *list, int height) {
        list->setGeometry(
            scale.rect(ListInFrameTwips.x(), ListInFrameTwips.y(), ListWidthTwips, height));
    };
    placeList(comingBirthdayList, ComingListHeightTwips);
    placeList(todayBirthdayList, TodayListHeightTwips);
    placeList(appointmentList, AppointmentListHeightTwips);
    hideButton->setGeometry(scale.rect(HideButtonTwips));
    configurationButton->setGeometry(scale.rect(ConfigurationButtonTwips));
    creditLabel->setGeometry(scale.rect(CreditLabelTwips));
    setFixedSize(scale.size(ClientTwips.width(), ClientTwips.height()));
}

void Principal::startUp()
{
    m_starting = true;
    refreshLists();
    if (!displayOn())
        finishStart();
}

// The rest of the start, once the start-up display is over or did not come.
void Principal::finishStart()
{
    if (!m_starting)
        return;
    m_starting = false;
    setUpTray();
    announce();
    m_fileWatch->start(m_state.store.path());
}

void Principal::refreshLists()
{
    DataStore &store = m_state.store;
    emptyList(comingBirthdayList);
    emptyList(todayBirthdayList);
    emptyList(appointmentList);
    setWindowTitle(QStringLiteral("Kelbo"));
    m_trayTip = NoAppointmentTip;
    const QDate today = m_clock.today();
    m_dayWatch->passMade(today);

    m_fileWatch->noteReading(store.path());
    const DataReading file = store.read();
    m_state.DataFilePath = file.path;
    DataAccess access = store.access();
    if (file.state == DataReading::State::Missing && access.readProblem.isEmpty() &&
        access.writeProblem.isEmpty()) {
        m_state.saveBlocked.clear();
        m_accessReported.clear();
        // Kelbo has run here before: the file is not there yet (a sync tool brings it at
        // login). The first pass that finds it shows it, what fell meanwhile included.
        if (m_absence.ranBefore()) {
            m_waitingForFile = true;
            m_state.settings = Settings::defaults();
            m_trayTip = WaitingForFileTip;
            m_tray.setTip(m_trayTip);
            return;
        }
        m_tray.setTip(m_trayTip);
        firstRun();
        return;
    }
    m_waitingForFile = false;
    // From here on the pass shows what it can read, and says once what it cannot.
    if (file.state == DataReading::State::Failed)
        access.readProblem = unreadableFileText(file) + u'.';
    else if (file.read())
        access.readProblem.clear();
    if (file.state != DataReading::State::Gone)
        m_goneReported = false;
    QString unread;
    if (file.read() || file.state == DataReading::State::Gone) {
        const ScanResult result = ScanReminders(file.bytes, today, m_state.settings);
        unread = result.unreadLines;
        if (file.read()) {
            m_upcoming.passMade(file.bytes, today);
            noteAbsence(file.bytes, today);
        }
        applyScan(result, today, Pass::Full);
        if (file.state == DataReading::State::Gone)
            reportGone(file.path);
        if (m_trayStarted)
            announceUpcoming();
    } else {
        m_tray.setTip(m_trayTip);
        // Nothing read: a first display with the settings of a first run.
        if (m_display == Display::NotYet)
            m_state.settings = Settings::defaults();
    }
    reportAccess(access, unread);
    startupDisplay();
}

// The file read before has gone (a sync tool's rename, a move by hand): the lists keep showing
// what was last read, and the user hears of it once, until the file is back.
void Principal::reportGone(const QString &path)
{
    if (m_goneReported)
        return;
    m_goneReported = true;
    const QString text =
        QStringLiteral("Le fichier de données %1 a disparu. Kelbo montre les dates lues avant "
                       "sa disparition, jusqu'à ce qu'il revienne.")
            .arg(QDir::toNativeSeparators(path));
    qWarning("%s", qPrintable(text));
    tell(text);
}

// A data file that cannot be read or saved (a read-only folder, a file where the folder should
// be, a file of another user), or that holds lines no reader takes, does not stop Kelbo: the
// configuration window keeps saving off, and the user is told once, with the path and the reason
// (the lines' numbers and the first of them), over the lists that could be shown.
void Principal::reportAccess(const DataAccess &access, const QString &unreadLines)
{
    QStringList problems;
    // Lines no reader takes would be dropped by the next save: the user fixes or removes them.
    const QString unread =
        unreadLines.isEmpty()
            ? QString()
            : unreadLines + QStringLiteral(" Corrigez ou supprimez ces lignes dans le fichier %1.")
                                .arg(QDir::toNativeSeparators(m_state.DataFilePath));
    for (const QString &problem : {access.readProblem, access.writeProblem, unread}) {
        if (!problem.isEmpty())
            problems.append(problem);
    }
    if (problems.isEmpty()) {
        m_state.saveBlocked.clear();
        m_accessReported.clear();
        return;
    }
    const QString what = problems.join(u'\n');
    m_state.saveBlocked =
        what + QStringLiteral("\nL'enregistrement de la configuration est désactivé.");
    if (what == m_accessReported)
        return;
    m_accessReported = what;
    const QString text =
        what + QStringLiteral("\n\nKelbo démarre quand même : il montre ce qu'il a pu lire, mais "
                              "l'enregistrement de la configuration est désactivé.");
    qWarning("%s", qPrintable(text));
    if (m_display == Display::NotYet && m_state.settings.showsAtStartup())
        showCentered();
    m_messages.inform(isVisible() ? this : nullptr, text, QMessageBox::Warning);
}

void Principal::applyScan(const ScanResult &result, const QDate &today, Pass pass)
{
    m_state.settings = result.settings;
    fillList(comingBirthdayList, shownLines(result.List1, result.List1More));
    fillList(todayBirthdayList, shownLines(result.List2, result.List2More));
    fillList(appointmentList, shownLines(result.List3, result.List3More));
    m_trayTip = result.TrayTip;
    m_tray.setTip(m_trayTip);
    const QStringList news = m_announcements.take(today, linesOfToday(result));
    // A pass that follows another program's change rings only for an appointment of today that
    // the user has not heard yet that day: a sync of something else stays silent.
    QStringList appointments = result.appointmentsToday;
    // Those past the lines kept count as one more line: their count changes with them.
    if (result.appointmentsTodayMore > 0)
        appointments.append(QString::number(result.appointmentsTodayMore));
    const bool unheard = !m_appointmentsHeard.take(today, appointments).isEmpty();
    if (result.appointmentToday && (pass == Pass::Full || unheard))
        m_alerts.beep();
    if (result.birthdayToday)
        birthdayAlert(today);
    if (!news.isEmpty()) {
        m_notice = news.join(u'\n');
        m_noticePicture = result.List2.isEmpty() ? GiftPicture : CandlePicture;
        // The first pass runs before the tray set-up; its news waits for the end of the start.
        if (m_trayStarted)
            announce();
    }
}

// Tells what waited for the end of the start: what fell since the last pass, today's lines, then
// what comes a few days ahead.
void Principal::announce()
{
    announceAbsence();
    if (!m_notice.isEmpty()) {
        m_announcer.tell(TodayKey, QStringLiteral("Kelbo"), m_notice, m_noticePicture);
        m_notice.clear();
    }
    announceUpcoming();
}

void Principal::tell(const QString &text)
{
    m_announcer.tell(text, QStringLiteral("Kelbo"), text, GiftPicture);
}

// Where a message goes when the desktop's notification service did not take it: the balloon of
// an icon in an X11 tray, which Qt draws itself. A StatusNotifierItem host shows balloons through
// that same service: there, as without any tray, the window shows it. While a tray may still come
// the message waits for it.
Announcer::Fallback Principal::fallback() const
{
    if (m_tray.isSetUp())
        return m_tray.kind() == TrayPresence::Kind::XEmbed ? Announcer::Fallback::Balloon
                                                           : Announcer::Fallback::Window;
    return m_traySetUpFailed ? Announcer::Fallback::Window : Announcer::Fallback::Wait;
}

// Today's lines are the window's own: shown, it tells them. Anything else comes in a box over it.
void Principal::showInWindow(const QString &key, const QString &title, const QString &text)
{
    // Not asked for by the user: the window leaves the keyboard where it is.
    showCentered(Showing::Quietly);
    if (key == TodayKey)
        return;
    m_messages.inform(
        this, title == QLatin1String("Kelbo") ? text : title + QStringLiteral("\n\n") + text,
        QMessageBox::Information);
}

// The birthdays and appointments that fell since the last pass of any run, before today's: like
// today's, the first pass's message waits for the end of the start.
void Principal::noteAbsence(const QByteArray &fileContents, const QDate &today)
{
    m_absence.passMade(fileContents, today, m_upcoming.leads());
    reportStateProblem();
    if (m_trayStarted)
        announceAbsence();
}

// A state folder that cannot keep the day of the last pass is said once, in a box, as an
// unusable data folder is; the box waits for the event loop, never opening inside a pass or a
// message on its way.
void Principal::reportStateProblem()
{
    const QString problem = m_absence.takeProblem();
    if (problem.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, problem] {
        m_messages.inform(isVisible() ? this : nullptr, problem, QMessageBox::Warning);
    });
}

// One message, "Pendant votre absence", with a line for each; once it is shown the day of its
// pass is recorded, so that it never comes again.
void Principal::announceAbsence()
{
    if (m_absence.text().isEmpty())
        return;
    const QDate day = m_absence.day();
    m_announcer.tell(QStringLiteral("absence"), Absence::Title, m_absence.text(),
                     m_absence.birthday() ? CandlePicture : GiftPicture, [this, day] {
                         m_absence.shown(day);
                         reportStateProblem();
                     });
}

// One message, "Kelbo : à venir", with a line for each date a lead ahead; once it is shown its
// dates are recorded as told.
void Principal::announceUpcoming()
{
    if (m_upcoming.text().isEmpty())
        return;
    const QDate day = m_upcoming.day();
    const QSet<AdvanceTold> told = m_upcoming.waiting();
    m_announcer.tell(QStringLiteral("upcoming"), UpcomingNotice::Title, m_upcoming.text(),
                     m_upcoming.birthday() ? CandlePicture : GiftPicture,
                     [this, day, told] { m_upcoming.shown(day, told); });
}

// Midnight has passed, or the machine woke up on a later day: yesterday's candle goes out and a
// pass shows the new day, with its alerts. Before the first save there is nothing to show.
void Principal::newDay()
{
    if (!m_state.store.hasRead() && !m_state.store.isThere())
        return;
    candleTimer->stop();
    m_tray.rest();
    refreshLists();
}

// Another program changed the data file (a sync tool, an editor, another Kelbo): a pass without
// the start-up display, what fell while no pass saw the file included. A file gone, emptied,
// unreadable or holding lines no reader takes (a write caught halfway, a slip of the hand) is no
// reading to show: the lists, the tooltip and the candle keep the last good one until the next
// change. A birthday of today that is gone puts the candle out. The file that a start was
// waiting for gets the whole first pass, start-up display included.
void Principal::dataFileChanged()
{
    // The configuration window's close looks again.
    if (m_configurationOpen)
        return;
    DataStore &store = m_state.store;
    m_fileWatch->noteReading(store.path());
    const DataReading file = store.read();
    if (!file.read() || file.bytes.isEmpty())
        return;
    if (m_waitingForFile) {
        refreshLists();
        return;
    }
    const QDate today = m_clock.today();
    const ScanResult result = ScanReminders(file.bytes, today, m_state.settings);
    if (!result.unreadLines.isEmpty())
        return;
    m_state.DataFilePath = file.path;
    m_goneReported = false;
    // A file that comes while a first run has no window open is shown without the display.
    if (m_display == Display::NotYet)
        m_display = Display::Ended;
    emptyList(comingBirthdayList);
    emptyList(todayBirthdayList);
    emptyList(appointmentList);
    if (!result.birthdayToday) {
        candleTimer->stop();
        m_tray.rest();
    }
    m_upcoming.passMade(file.bytes, today);
    noteAbsence(file.bytes, today);
    applyScan(result, today, Pass::FileChanged);
    if (m_trayStarted)
        announceUpcoming();
    reportAccess(store.access(), QString());
}

void Principal::settingsSaved(const Settings &settings)
{
    m_state.settings = settings;
    refreshLists();
}

void Principal::setConfigurationOpen(bool open)
{
    m_configurationOpen = open;
    if (!open)
        m_fileWatch->recheck();
}

// Sync tools' conflict copies beside the data file are never read: the user is told, once for
// each copy (and again when it changes), to carry over by hand what they hold.
void Principal::conflictCopiesFound(const QStringList &found)
{
    // Copies beside the data file come by their name, those beside a linked file by their path.
    const QDir folder = QFileInfo(m_state.store.path()).absoluteDir();
    QStringList names;
    QStringList paths;
    for (const QString &name : found) {
        const QString path = folder.filePath(QDir::fromNativeSeparators(name));
        // Told of in an earlier run, and not changed since.
        if (m_toldCopies.told(path))
            continue;
        names.append(name);
        paths.append(path);
    }
    if (names.isEmpty())
        return;
    const QString file = QDir::toNativeSeparators(m_state.store.path());
    const QString text =
        names.size() == 1
            ? QStringLiteral("Un outil de synchronisation a laissé une copie en conflit du "
                             "fichier de données : %1. Kelbo ne la lit pas : comparez-la avec %2, "
                             "reportez-y ce qui manque, puis supprimez-la.")
                  .arg(names.first(), file)
            : QStringLiteral("Un outil de synchronisation a laissé %1 copies en conflit du "
                             "fichier de données : %2. Kelbo ne les lit pas : comparez-les avec "
                             "%3, reportez-y ce qui manque, puis supprimez-les.")
                  .arg(QString::number(names.size()), names.join(QStringLiteral(", ")), file);
    qWarning("%s", qPrintable(text));
    m_announcer.tell(text, QStringLiteral("Kelbo : copie en conflit"), text, GiftPicture,
                     [this, paths] { m_toldCopies.remember(paths); });
}

// The tune plays once a day, at the first pass of the day that finds a birthday of today, and
// only while the switch file is there; the candle burns at every pass that finds one.
void Principal::birthdayAlert(const QDate &today)
{
    if (m_tuneDay != today)
        m_tunePlayed = false;
    m_tuneDay = today;
    if (!m_tunePlayed && QFileInfo(soundSwitchPath()).isFile())
        m_alerts.playBirthdaySound();
    m_tunePlayed = true;
    if (!candleTimer->isActive())
        candleTimer->start();
}

// No data file yet: default settings and the configuration window instead of the lists. The
// tables being typed in belong to that window: a pass while it is open (a click on the icon, a
// second start) only brings it forward. The start-up display waits for the first pass that finds
// the file.
void Principal::firstRun()
{
    m_state.settings = Settings::defaults();
    installSoundSwitch();
    emit configurationRequested();
    hide();
}

// The tune is on until the user removes its switch file; a new user starts with it on.
void Principal::installSoundSwitch()
{
    // A failure only leaves the tune off: the user can still add the file by hand.
    ::installSoundSwitch(BirthdayClip);
}

// The end of the first complete pass: the start-up display (the window shown for the start-up
// delay when the settings ask for it), then the window hides. Later passes only refresh.
void Principal::startupDisplay()
{
    if (m_display != Display::NotYet)
        return;
    if (!m_state.settings.showsAtStartup()) {
        endStartupDisplay();
        return;
    }
    // The window comes with the birthday tune, as the tune begins, but never waits more than
    // TuneLeadMs for it: a sound server that is slow or hangs holds the window up that long at
    // most.
    m_display = Display::Tune;
    m_alerts.whenTuneHeard([this] { showStartupDisplay(); });
    if (m_display == Display::Tune)
        m_displayTimer->start(TuneLeadMs);
}

// The window stays StartupDelay seconds, answering the user.
void Principal::showStartupDisplay()
{
    if (m_display != Display::Tune)
        return;
    // A tune heard later calls nothing.
    m_alerts.whenTuneHeard([] {});
    m_display = Display::Shown;
    showCentered(Showing::Quietly);
    m_displayTimer->start(m_state.settings.startupDelaySeconds() * 1000);
}

void Principal::endStartupDisplay()
{
    if (m_display == Display::Tune)
        m_alerts.whenTuneHeard([] {});
    m_displayTimer->stop();
    m_display = Display::Ended;
    if (canHideIntoTray())
        hide();
    else
        m_keptForTray = isVisible();
    finishStart();
}

void Principal::setUpTray()
{
    m_trayStarted = true;
    switch (m_tray.setup(m_trayTip)) {
    case Modicone::Setup::Done:
    case Modicone::Setup::Waiting: // the window stays up if it is; the tray says what follows
        return;
    case Modicone::Setup::FramesMissing:
        trayFailed(QStringLiteral("Erreur V99100-Icn-C"));
        return;
    }
}

// Without an icon the window is the only way back to the program: it stays on screen.
void Principal::trayFailed(const QString &error, const QString &informativeText)
{
    m_traySetUpFailed = true;
    // Today's reminders are not held up by the error box: without a tray, the window tells them.
    announce();
    m_announcer.retry();
    m_messages.inform(isVisible() ? this : nullptr, error, QMessageBox::NoIcon, informativeText);
    showCentered();
}

// The grace is over with still no tray; the icon still goes in if a tray comes later. A desktop
// without a tray says so at every login: the box tells what is missing, and how to stop the
// start at login for whoever wants no tray.
void Principal::trayMissing()
{
    // The user's own start entry, which hides the system-wide one of the same name: in the
    // configuration folder the desktop reads, written with "~" for the home folder.
    QString entry = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                    QStringLiteral("/autostart/kelbo.desktop");
    const QString home = QDir::homePath();
    if (entry.startsWith(home + u'/'))
        entry.replace(0, home.size(), QStringLiteral("~"));
    trayFailed(QStringLiteral("Erreur V99100-Icn-O"),
               QStringLiteral(
                   "Ce bureau n'a pas de zone de notification où placer l'icône de Kelbo\u00a0: "
                   "sa fenêtre reste donc ouverte.\n\n"
                   "Sous GNOME, installez et activez l'extension "
                   "«\u00a0AppIndicator and KStatusNotifierItem Support\u00a0» (paquet "
                   "gnome-shell-extension-appindicator). Sous sway, Hyprland ou i3, ajoutez "
                   "une zone de notification à votre barre (le module "
                   "«\u00a0tray\u00a0» de waybar, ou i3bar). Dès qu'une zone de notification "
                   "apparaît, Kelbo y place son icône, sans redémarrer.\n\n"
                   "Pour que Kelbo ne démarre plus à l'ouverture de session, remplacez le contenu "
                   "du fichier %1 (créez-le au besoin) par ces quatre lignes\u00a0:\n"
                   "[Desktop Entry]\nType=Application\nName=Kelbo\nHidden=true")
                   .arg(QDir::toNativeSeparators(entry)));
}

// A tray came after the start. Within the grace, the window kept up for want of a tray hides
// as the start-up display would have hidden it; after the error box it stays until the user
// hides it. A window minimised to the taskbar for want of a tray hides into the tray.
void Principal::trayArrived()
{
    const bool errorShown = m_traySetUpFailed;
    m_traySetUpFailed = false;
    if ((!errorShown && m_keptForTray && isVisible()) || isMinimized()) {
        hide();
        setTaskbarEntry(false);
    }
    m_keptForTray = false;
    announce();
    m_announcer.retry();
}

bool Principal::canHideIntoTray() const
{
    return !m_traySetUpFailed && m_tray.trayAvailable();
}

void Principal::activate()
{
    showCentered();
    refreshLists();
}

void Principal::showCentered(Showing how)
{
    if (!m_centred) {
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            QRect area(QPoint(), size());
            area.moveCenter(screen->availableGeometry().center());
            move(area.topLeft());
        }
        m_centred = true;
    }
    if (how == Showing::Forward) {
        bringToUser();
        return;
    }
    // A desktop may still give the window the keyboard (sway gives it to every new window): then
    // the window itself holds it, and no control does, so that what the user goes on typing
    // acts on nothing (a space would otherwise press "&Configuration"). Tab or a click takes the
    // user into the controls.
    setFocus(Qt::OtherFocusReason);
    showWithoutFocus(this);
}

// The window brought forward with the keyboard, which goes to "&Configuration" unless a control
// already has it.
void Principal::bringToUser()
{
    if (!focusWidget() || focusWidget() == this)
        configurationButton->setFocus(Qt::OtherFocusReason);
    bringForward(this);
}

// A tool window has no taskbar entry: the tray icon is the way back to it. While there is no
// icon, the window is a plain one, so that it can wait minimised in the taskbar. The flags change
// while the window is hidden: changing them on screen would hide it and show it again.
void Principal::setTaskbarEntry(bool entry)
{
    const Qt::WindowType type = entry ? Qt::Window : Qt::Tool;
    if (windowType() != type)
        setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | type);
}

void Principal::showSelectedLine(const QListWidget *list)
{
    const QList<QListWidgetItem *> selected = list->selectedItems();
    m_messages.inform(this, selected.isEmpty() ? QString() : selected.first()->text(),
                      QMessageBox::Information);
}

// Enter or Space on a list's current line shows it as a click does, for whoever browses the lists
// with the keyboard (a screen reader's user among them).
bool Principal::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn &&
        (watched == comingBirthdayList || watched == todayBirthdayList ||
         watched == appointmentList) &&
        static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        auto *list = static_cast<QListWidget *>(watched);
        // After the list's own focus has been told, so that the line is read last.
        QMetaObject::invokeMethod(
            this, [this, list] { enterList(list); }, Qt::QueuedConnection);
    }
    if (event->type() == QEvent::KeyPress &&
        (watched == comingBirthdayList || watched == todayBirthdayList ||
         watched == appointmentList)) {
        auto *list = static_cast<QListWidget *>(watched);
        if (opensLine(static_cast<const QKeyEvent *>(event)) && list->currentItem()) {
            list->setCurrentItem(list->currentItem(), QItemSelectionModel::ClearAndSelect);
            showSelectedLine(list);
            return true;
        }
    }
    const bool leftButton = (event->type() == QEvent::MouseButtonDblClick ||
                             event->type() == QEvent::MouseButtonRelease) &&
                            static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (leftButton && event->type() == QEvent::MouseButtonDblClick) {
        if (watched == comingBirthdayList->viewport())
            showSelectedLine(comingBirthdayList);
        else if (watched == todayBirthdayList->viewport())
            showSelectedLine(todayBirthdayList);
    } else if (leftButton && watched == appointmentList->viewport()) {
        showSelectedLine(appointmentList);
    }
    return QWidget::eventFilter(watched, event);
}

// The keyboard came into a list: its current line, the first one when it has none, is selected
// and screen readers read it as the line with the focus, so that Down goes to the next line and
// no line is passed over unheard.
void Principal::enterList(QListWidget *list)
{
    if (!list->hasFocus() || list->count() == 0)
        return;
    const int row = qMax(list->currentRow(), 0);
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    QAccessibleEvent focus(list, QAccessible::Focus);
    focus.setChild(row);
    QAccessible::updateAccessibility(&focus);
}

// From the window itself, which holds the keyboard during the start-up display, Tab goes to the
// first control of the tab order and Shift+Tab to the last.
bool Principal::focusNextPrevChild(bool next)
{
    if (focusWidget() != this)
        return QWidget::focusNextPrevChild(next);
    (next ? static_cast<QWidget *>(configurationButton) : appointmentList)
        ->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void Principal::closeEvent(QCloseEvent *event)
{
    event->accept();
    onQuitTriggered();
}

void Principal::onConfigurationClicked()
{
    emit configurationRequested();
}

// "&Masquer": hides the window into the tray and ends the start-up display in progress. Without a
// tray to hide into, the window goes to the taskbar, minimised, so that something stays to bring it
// back.
void Principal::onHideClicked()
{
    hide();
    if (canHideIntoTray()) {
        setTaskbarEntry(false);
    } else {
        setTaskbarEntry(true);
        showMinimized();
    }
    m_keptForTray = false;
    m_tray.add();
    if (displayOn())
        endStartupDisplay();
}

void Principal::onQuitTriggered()
{
    m_tray.remove();
    // The program ends: the start goes no further.
    m_starting = false;
    m_displayTimer->stop();
    if (m_display == Display::Tune)
        m_alerts.whenTuneHeard([] {});
    emit quitRequested();
}

void Principal::onCandleTick()
{
    m_tray.nextFrame();
}

// A click on the tray icon. A window on screen already only comes forward: its lists stay as
// they are.
void Principal::onTrayActivated()
{
    if (isVisible() && !isMinimized())
        bringToUser();
    else
        activate();
}
