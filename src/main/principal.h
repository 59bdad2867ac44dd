// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "absence.h"
#include "announcements.h"
#include "announcer.h"
#include "conflictcopies.h"
#include "upcoming.h"

#include <QWidget>

class Alerts;
class Clock;
class DataFileWatch;
class DayWatch;
class Messages;
class Modicone;
class Notifications;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
struct DataAccess;
struct KelboState;
struct ScanResult;
struct Settings;

// The main window: it applies each reminder pass (the three lists, the tray icon's tooltip and
// candle, the tune, the beep, the desktop notification of today's reminders and the one of what
// fell while no pass ran), shows itself at start-up, on a click on the tray icon and when the day
// changes, and offers "&Masquer" and "&Configuration" and the tray icon's menu.
// A pass also follows a change that another program makes to the data file (datafilewatch.h),
// whose sync tools' conflict copies it tells of once.
class Principal : public QWidget
{
    Q_OBJECT

public:
    // The birthday clip among the resources, copied as the sound switch file at a first run.
    static const QString BirthdayClip;
    // The pictures of today's message: a birthday's candle, or the gift box for appointments.
    static const QString CandlePicture;
    static const QString GiftPicture;
    // The tooltip while a start waits for a data file that a sync tool has not brought yet.
    static const QString WaitingForFileTip;

    Principal(KelboState &state, Messages &messages, Alerts &alerts, const Clock &clock,
              Modicone &tray, Notifications &notifications, QWidget *parent = nullptr);
    ~Principal() override;

    // The start of the program: the first pass (with its start-up display), then, once that
    // display has ended, the tray icon, what waited to be told and the watch of the data file.
    // Call it once the event loop runs; it returns at once, the display going on in the loop.
    void startUp();

    // The start has begun and not finished: the start-up display is on, or the tray icon waits
    // for its end.
    bool isStarting() const { return m_starting; }
    // The start-up display has come and gone, or a pass made sure that it never comes.
    bool startupDisplayEnded() const { return m_display == Display::Ended; }

    // The factor applied to the window's twips, chosen so that every text fits.
    double scaleFactor() const { return m_scale; }

public slots:
    // Shows the window and runs a pass, as a left click on the tray icon does while the window is
    // hidden; a second start of Kelbo asks for it too.
    void activate();

    // Reads the data file and shows what it holds for today: lists, tooltip, alerts; on the
    // first complete pass, the start-up display. Without a data file, the first run: default
    // settings and the configuration window.
    void refreshLists();

    // The configuration window saved the data file with these settings: they are the program's
    // from now on, and a pass shows the file.
    void settingsSaved(const Settings &settings);

    // The configuration window opened or closed. While it is open, a change of the data file on
    // disk waits: its save asks what to do about it. Once it has closed, the file is read again
    // if it changed meanwhile.
    void setConfigurationOpen(bool open);

    // Tells the user text, as today's reminders are told: through the desktop's notification
    // service, else the tray icon's balloon, else the window.
    void tell(const QString &text);

signals:
    // "&Configuration", the tray menu's "Configuration" and the first run ask for it.
    void configurationRequested();
    // "Quitter" or closing the window: the program ends.
    void quitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void layOut();
    // Full: a pass of the program's own (start, click, day change, save); FileChanged: one that
    // follows another program's change to the data file.
    enum class Pass { Full, FileChanged };
    void applyScan(const ScanResult &result, const QDate &today, Pass pass);
    void reportAccess(const DataAccess &access, const QString &unreadLines);
    void reportGone(const QString &path);
    void birthdayAlert(const QDate &today);
    void firstRun();
    void installSoundSwitch();
    // The start-up display: the first complete pass begins it; the window comes as the birthday
    // tune begins, stays the start-up delay, then hides; "&Masquer" ends it early.
    enum class Display {
        NotYet, // no complete pass yet
        Tune,   // waiting (TuneLeadMs at most) for the birthday tune to begin
        Shown,  // the window is up for the start-up delay
        Ended,  // over, or passed over
    };
    void startupDisplay();
    void showStartupDisplay();
    void endStartupDisplay();
    bool displayOn() const { return m_display == Display::Tune || m_display == Display::Shown; }
    void finishStart();
    void setUpTray();
    void trayFailed(const QString &error, const QString &informativeText = QString());
    void trayMissing();
    void trayArrived();
    void announce();
    Announcer::Fallback fallback() const;
    void showInWindow(const QString &key, const QString &title, const QString &text);
    void noteAbsence(const QByteArray &fileContents, const QDate &today);
    void announceAbsence();
    void announceUpcoming();
    void reportStateProblem();
    void newDay();
    void dataFileChanged();
    void conflictCopiesFound(const QStringList &found);
    bool canHideIntoTray() const;
    // How the window comes on screen: brought forward with the keyboard (a click on the icon, a
    // second start, a problem to see), or only shown, the keyboard left where it is (the start-up
    // display, which comes while the user may be typing in another window).
    enum class Showing { Forward, Quietly };
    void showCentered(Showing how = Showing::Forward);
    void bringToUser();
    void setTaskbarEntry(bool entry);
    void showSelectedLine(const QListWidget *list);
    void enterList(QListWidget *list);

    void onConfigurationClicked();
    void onHideClicked();
    void onQuitTriggered();
    void onCandleTick();
    void onTrayActivated();

    KelboState &m_state;
    Messages &m_messages;
    Alerts &m_alerts;
    const Clock &m_clock;
    Modicone &m_tray;

    // The controls, by role; each keeps its control name as its object name (findChild<>("List1")).
    QGroupBox *comingFrame;           // "Anniversaire à souhaiter"
    QListWidget *comingBirthdayList;  // birthdays of the next fourteen days
    QGroupBox *todayFrame;            // "Aujourd'hui c'est l'anniversaire de"
    QListWidget *todayBirthdayList;   // birthdays of today
    QGroupBox *appointmentFrame;      // "R.D.V."
    QListWidget *appointmentList;     // appointments of today and the next fourteen days
    QPushButton *hideButton;          // "&Masquer"
    QPushButton *configurationButton; // "&Configuration"
    QLabel *creditLabel;    // the credit line, "Kelbo <version> — anniversaires et rendez-vous"
    QTimer *candleTimer;    // the candle's animation step, every half second on a birthday
    QTimer *m_displayTimer; // single-shot: the tune's lead, then the start-up delay
    QMenu *trayMenu;        // the tray icon's menu: "Configuration", "Quitter"
    DayWatch *m_dayWatch;   // runs a pass when the day changes
    DataFileWatch *m_fileWatch; // runs a pass when another program changed the data file

    double m_scale = 1.0;
    bool m_centred = false;
    bool m_trayStarted = false;     // the tray set-up has run
    bool m_traySetUpFailed = false; // an error box said there is no icon
    bool m_keptForTray = false;     // the start-up display ended without a tray to hide into
    bool m_starting = false;        // startUp ran; the tray set-up waits for the display's end
    Display m_display = Display::NotYet;
    QString m_trayTip;         // what the tray icon's tooltip says
    bool m_tunePlayed = false; // the tune's pass of m_tuneDay has run, played or not
    Announcements m_announcements;
    Announcements m_appointmentsHeard; // today's appointments the beep has rung for
    QDate m_tuneDay;                   // the day of the pass that last met a birthday of today
    Announcer m_announcer;             // what is told besides the lists, and how
    Absence m_absence;                 // what fell while no pass ran, told once
    UpcomingNotice m_upcoming;         // what comes a few days ahead, for whoever asked for it
    QString m_notice;                  // today's lines waiting for the end of the start
    QString m_noticePicture;
    QString m_accessReported; // what was said about the data file's access, said only once
    bool m_configurationOpen = false;
    ToldConflictCopies m_toldCopies; // the conflict copies told of in this run or an earlier one
    bool m_waitingForFile = false;   // no data file yet, but Kelbo has run here before
    bool m_goneReported = false;     // the data file read before is gone, and the user was told
};
