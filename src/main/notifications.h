// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QObject>
#include <QString>

class Modicone;

// The two ways of telling the user something besides the lists: the desktop's notification
// service and the tray icon's balloon. Which one is used, and when a message counts as told, is
// the announcer's (announcer.h). Tests record what is shown and script how the service answers.
class Notifications
{
public:
    // Whether the service took the message and, when it did not, why.
    using Answer = std::function<void(bool shown, const QString &why)>;

    virtual ~Notifications() = default;
    // A message shown by the tray icon's balloon; shown() runs once the balloon is up. Balloons
    // show one after the other: a message may wait for the one before it.
    virtual void showInTray(const QString &title, const QString &text,
                            std::function<void()> shown) = 0;
    // A message of Kelbo's own through the desktop's notification service, with the picture of
    // the icon named `picture` (ui/icons.h). answer(true) once the service has taken it (its
    // answer gives the notification's number); answer(false, why) when there is no service, it
    // could not be started or it answered an error. A service that hangs may never answer: the
    // caller bounds its wait. Never blocks.
    virtual void sendToDesktop(const QString &title, const QString &text, const QString &picture,
                               Answer answer) = 0;
};

// The real messages: the freedesktop notification service on the session bus, tied to Kelbo's
// menu entry so that desktops list and group them under Kelbo; the tray icon's balloon.
class DesktopNotifications : public QObject, public Notifications
{
    Q_OBJECT

public:
    // How long a call to the service may take before it counts as failed.
    static constexpr int CallTimeoutMs = 5000;

    explicit DesktopNotifications(Modicone &tray, QObject *parent = nullptr);

    void showInTray(const QString &title, const QString &text,
                    std::function<void()> shown) override;
    void sendToDesktop(const QString &title, const QString &text, const QString &picture,
                       Answer answer) override;

    // The body as the service shows it: a service that reads markup gets the text escaped, so
    // that a name with "<b>" in it shows as typed.
    static QString body(const QString &text, bool serviceReadsMarkup);

private:
    Modicone &m_tray;
};
