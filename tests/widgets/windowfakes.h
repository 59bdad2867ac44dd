// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fixedclock.h"
#include "main/alerts.h"
#include "main/notifications.h"

#include <QList>
#include <QStringList>

// Alerts that only count: the tunes and the beeps.
class CountingAlerts : public Alerts
{
public:
    void playBirthdaySound() override { ++tunes; }
    void beep() override { ++beeps; }

    int tunes = 0;
    int beeps = 0;
};

// Notifications that only record what was shown, and by which way. `service` tells whether the
// desktop has a notification service that takes Kelbo's own messages; without one the message is
// refused at once (no service, or one that answers an error), or, with `hangs`, never answered.
class RecordingNotifications : public Notifications
{
public:
    struct Sent {
        bool tray; // from the tray icon; otherwise through the desktop's notification service
        QString title;
        QString text;
        QString picture;
    };

    void showInTray(const QString &title, const QString &text, std::function<void()> shown) override
    {
        sent.append({true, title, text, QString()});
        shown();
    }
    void sendToDesktop(const QString &title, const QString &text, const QString &picture,
                       Answer answer) override
    {
        ++desktopCalls;
        if (service) {
            sent.append({false, title, text, picture});
            answer(true, QString());
        } else if (!hangs) {
            answer(false, QString());
        }
    }

    bool service = false;
    bool hangs = false;
    int desktopCalls = 0; // messages handed to the service, taken or not
    QList<Sent> sent;
};
