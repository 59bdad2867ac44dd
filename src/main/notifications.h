#pragma once

#include <QObject>
#include <QString>

class QSystemTrayIcon;

// How the user is told of today's reminders besides the lists. Tests count what is sent.
class Notifications
{
public:
    virtual ~Notifications() = default;
    // A message shown by the tray icon.
    virtual void showInTray(const QString &title, const QString &text) = 0;
    // A message through the desktop's notification service, for a desktop without a tray.
    virtual void sendToDesktop(const QString &title, const QString &text) = 0;
};

// The real messages: the tray icon's balloon, and the freedesktop notification service on the
// session bus. A service that is missing or fails is ignored.
class DesktopNotifications : public QObject, public Notifications
{
    Q_OBJECT

public:
    explicit DesktopNotifications(QSystemTrayIcon &icon, QObject *parent = nullptr);

    void showInTray(const QString &title, const QString &text) override;
    void sendToDesktop(const QString &title, const QString &text) override;

private:
    QSystemTrayIcon &m_icon;
};
