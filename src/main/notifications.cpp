#include "notifications.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QSystemTrayIcon>

namespace
{
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int BalloonMs = 10000;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

// A service that reads markup in the body would take "<b>" in a name for bold type.
QString escapeMarkup(QString text)
{
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}
} // namespace

DesktopNotifications::DesktopNotifications(QSystemTrayIcon &icon, QObject *parent)
    : QObject(parent), m_icon(icon)
{
}

void DesktopNotifications::showInTray(const QString &title, const QString &text)
{
    m_icon.showMessage(title, text, QSystemTrayIcon::Information, BalloonMs);
}

// Asks the service whether it reads markup first, so that the text always shows as typed. Both
// calls are asynchronous: a slow or missing service never holds the program up.
void DesktopNotifications::sendToDesktop(const QString &title, const QString &text)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [bus, title, text](QDBusPendingCallWatcher *answer) {
                answer->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *answer;
                if (capabilities.isError())
                    return;
                const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));
                QDBusMessage notify = call(QStringLiteral("Notify"));
                notify << QStringLiteral("Kelbo") << 0U << QStringLiteral("kelbo") << title
                       << (markup ? escapeMarkup(text) : text) << QStringList() << QVariantMap()
                       << -1;
                bus.send(notify);
            });
}
