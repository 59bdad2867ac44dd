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
class QEventLoop;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTimer;
struct DataAccess;
struct KelboState;
struct ScanResult;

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

    // The start of the program: the credit line, the first pass (with its start-up display)
    // and the tray icon. Call it once the event loop runs.
    void Form_Load();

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
    void startupDisplay();
    void waitForTheTune();
    void startupWait();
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

    void Command1_Click();
    void Command2_Click();
    void Quitter_Click();
    void Timer1_Timer();
    void trayMessage(int code);

    KelboState &m_state;
    Messages &m_messages;
    Alerts &m_alerts;
    const Clock &m_clock;
    Modicone &m_tray;
    Notifications &m_notifications;

    // The controls, named as tests, scripts and the object names know them (findChild<>("List1")).
    QGroupBox *Frame1;     // "Anniversaire à souhaiter"
    QListWidget *List1;    // birthdays of the next fourteen days
    QGroupBox *Frame2;     // "Aujourd'hui c'est l'anniversaire de"
    QListWidget *List2;    // birthdays of today
    QGroupBox *Frame3;     // "R.D.V."
    QListWidget *List3;    // appointments of today and the next fourteen days
    QPushButton *Command2; // "&Masquer"
    QPushButton *Command1; // "&Configuration"
    QLabel *Label1;        // the credit line, "Kelbo <version> — anniversaires et rendez-vous"
    QTimer *Timer1;        // the candle's animation step, every half second on a birthday
    QMenu *edition;        // the tray icon's menu: "Configuration", "Quitter"
    DayWatch *m_dayWatch;  // runs a pass when the day changes
    DataFileWatch *m_fileWatch; // runs a pass when another program changed the data file

    double m_scale = 1.0;
    bool m_centred = false;
    bool m_trayStarted = false;     // the tray set-up has run
    bool m_traySetUpFailed = false; // an error box said there is no icon
    bool m_keptForTray = false;     // the start-up display ended without a tray to hide into
    bool m_ending = false;
    QEventLoop *m_wait = nullptr;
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
