// SPDX-License-Identifier: GPL-3.0-or-later
#include "notifications.h"

#include "modicone.h"
#include "ui/icons.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QIcon>
#include <QImage>

namespace
{
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int PictureSize = 64;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

// A service is there when it runs, or when the bus starts it on the first call.
bool serviceOnTheBus(QDBusConnection &bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface *names = bus.interface();
    if (names->isServiceRegistered(Service))
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(Service);
}

// The picture as the "image-data" hint carries it: width, height, bytes per row, alpha, bits per
// sample, channels, then the RGBA bytes. A hint needs no file, so it works with any service.
QVariant imageData(const QString &picture)
{
    const QImage image = kelboIcon(picture)
                             .pixmap(PictureSize, PictureSize)
                             .toImage()
                             .convertToFormat(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    QDBusArgument argument;
    argument.beginStructure();
    argument << image.width() << image.height() << int(image.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes());
    argument.endStructure();
    return QVariant::fromValue(argument);
}
} // namespace

DesktopNotifications::DesktopNotifications(Modicone &tray, QObject *parent)
    : QObject(parent), m_tray(tray)
{
}

QString DesktopNotifications::body(const QString &text, bool serviceReadsMarkup)
{
    if (!serviceReadsMarkup)
        return text;
    QString escaped = text;
    return escaped.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

void DesktopNotifications::showInTray(const QString &title, const QString &text)
{
    m_tray.showMessage(title, text);
}

// Asks the service whether it reads markup first, so that the text always shows as typed. Both
// calls are asynchronous: a slow service never holds the program up.
bool DesktopNotifications::sendToDesktop(const QString &title, const QString &text,
                                         const QString &picture)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!serviceOnTheBus(bus))
        return false;
    auto *watcher =
        new QDBusPendingCallWatcher(bus.asyncCall(call(QStringLiteral("GetCapabilities"))), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [bus, title, text, picture](QDBusPendingCallWatcher *answer) mutable {
                answer->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *answer;
                if (capabilities.isError())
                    return;
                const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));
                QVariantMap hints;
                hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kelbo"));
                const QVariant image = imageData(picture);
                if (image.isValid())
                    hints.insert(QStringLiteral("image-data"), image);
                QDBusMessage notify = call(QStringLiteral("Notify"));
                notify << QStringLiteral("Kelbo") << 0U << QStringLiteral("kelbo") << title
                       << body(text, markup) << QStringList() << hints << -1;
                bus.send(notify);
            });
    return true;
}
