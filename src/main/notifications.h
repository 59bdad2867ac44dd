// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>

class Modicone;

// How the user is told of today's reminders besides the lists. Tests count what is sent.
class Notifications
{
public:
    virtual ~Notifications() = default;
    // A message shown by the tray icon, for a desktop without a notification service.
    virtual void showInTray(const QString &title, const QString &text) = 0;
    // A message of Kelbo's own through the desktop's notification service, with the picture of
    // the icon named `picture` (ui/icons.h); false, and nothing sent, when the session has no such
    // service.
    virtual bool sendToDesktop(const QString &title, const QString &text,
                               const QString &picture) = 0;
};

// The real messages: the freedesktop notification service on the session bus, tied to Kelbo's
// menu entry so that desktops list and group them under Kelbo; the tray icon's balloon otherwise.
// A service that fails is ignored.
class DesktopNotifications : public QObject, public Notifications
{
    Q_OBJECT

public:
    explicit DesktopNotifications(Modicone &tray, QObject *parent = nullptr);

    void showInTray(const QString &title, const QString &text) override;
    bool sendToDesktop(const QString &title, const QString &text, const QString &picture) override;

    // The body as the service shows it: a service that reads markup gets the text escaped, so
    // that a name with "<b>" in it shows as typed.
    static QString body(const QString &text, bool serviceReadsMarkup);

private:
    Modicone &m_tray;
};
