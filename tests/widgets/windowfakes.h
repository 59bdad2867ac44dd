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

// Notifications that only record what was sent, and by which way. `service` tells whether the
// desktop has a notification service to take Kelbo's own messages.
class RecordingNotifications : public Notifications
{
public:
    struct Sent {
        bool tray; // from the tray icon; otherwise through the desktop's notification service
        QString title;
        QString text;
        QString picture;
    };

    void showInTray(const QString &title, const QString &text) override
    {
        sent.append({true, title, text, QString()});
    }
    bool sendToDesktop(const QString &title, const QString &text, const QString &picture) override
    {
        if (!service)
            return false;
        sent.append({false, title, text, picture});
        return true;
    }

    bool service = false;
    QList<Sent> sent;
};
