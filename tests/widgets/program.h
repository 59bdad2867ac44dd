// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The main window as the program builds it, with stand-ins for the date, the sounds, the message
// boxes, the tray's presence and the notifications: shared by the tests of the main window and of
// both windows together.

#include "controls.h"
#include "data/state.h"
#include "main/daywatch.h"
#include "main/modicone.h"
#include "main/principal.h"
#include "scriptedmessages.h"
#include "testsupport.h"
#include "windowfakes.h"

#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

// `trayKind` is the tray the desktop has at each look; a test may change it.
struct Program {
    explicit Program(bool trayAvailable = true,
                     const QStringList &frames = Modicone::defaultFrameNames())
        : trayKind(trayAvailable ? TrayPresence::Kind::XEmbed : TrayPresence::Kind::None),
          tray(
              [this] {
                  ++trayLooks;
                  return trayKind;
              },
              frames),
          principal(state, messages, alerts, clock, tray, notifications)
    {
    }

    template <typename T = QWidget> T *control(const char *name)
    {
        return ::control<T>(&principal, name);
    }
    QListWidget *list(const char *name) { return control<QListWidget>(name); }
    QTimer *timer1() { return control<QTimer>("Timer1"); }
    QMenu *edition() { return control<QMenu>("edition"); }
    DayWatch *dayWatch() { return control<DayWatch>("DayWatch"); }

    void tick() { QMetaObject::invokeMethod(timer1(), "timeout"); }

    // The start as the program makes it, followed in the event loop to its end: the start-up
    // display over, the tray icon set up. False when it has not ended in time (the longest
    // start-up delay is 59 seconds).
    bool start()
    {
        principal.startUp();
        return QTest::qWaitFor([this] { return !principal.isStarting(); }, StartMs);
    }
    // The same, the start-up display cut short by "&Masquer" as soon as the window is up.
    bool startHidden()
    {
        principal.startUp();
        if (!QTest::qWaitFor([this] { return principal.isVisible() || !principal.isStarting(); },
                             StartMs))
            return false;
        if (principal.isStarting())
            QTest::mouseClick(control<QPushButton>("Command2"), Qt::LeftButton);
        return QTest::qWaitFor([this] { return !principal.isStarting(); }, StartMs);
    }
    static constexpr int StartMs = 65000;

    TrayPresence::Kind trayKind;
    int trayLooks = 0;
    KelboState state;
    ScriptedMessages messages;
    CountingAlerts alerts;
    FixedClock clock{Today};
    Modicone tray;
    RecordingNotifications notifications;
    Principal principal;
};
