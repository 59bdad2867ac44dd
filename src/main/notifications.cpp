// SPDX-License-Identifier: GPL-3.0-or-later
#include "notifications.h"

#include "modicone.h"
#include "ui/icons.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QIcon>
#include <QImage>
#include <utility>

namespace
{
const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int PictureSize = 64;

QDBusMessage call(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

// Why a call failed, as the bus or the service said it; nothing when there is no service at all.
QString reasonOf(const QDBusError &error)
{
    if (error.type() == QDBusError::ServiceUnknown)
        return {};
    return error.message().isEmpty() ? error.name()
                                     : error.name() + QStringLiteral(" : ") + error.message();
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

void DesktopNotifications::showInTray(const QString &title, const QString &text,
                                      std::function<void()> shown)
{
    m_tray.showMessage(title, text, std::move(shown));
}

// Asks the service whether it reads markup first, so that the text always shows as typed. Both
// calls are asynchronous and bounded: a service that is absent, fails to start, answers an error
// or hangs never holds the program up. A service the bus starts on demand is started by the first
// call.
void DesktopNotifications::sendToDesktop(const QString &title, const QString &text,
                                         const QString &picture, Answer answer)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // A session without a bus has no service either.
    if (!bus.isConnected()) {
        answer(false, QString());
        return;
    }
    auto *capabilitiesCall = new QDBusPendingCallWatcher(
        bus.asyncCall(call(QStringLiteral("GetCapabilities")), CallTimeoutMs), this);
    connect(capabilitiesCall, &QDBusPendingCallWatcher::finished, this,
            [this, bus, title, text, picture,
             answer](QDBusPendingCallWatcher *capabilitiesAnswer) mutable {
                capabilitiesAnswer->deleteLater();
                const QDBusPendingReply<QStringList> capabilities = *capabilitiesAnswer;
                if (capabilities.isError()) {
                    answer(false, reasonOf(capabilities.error()));
                    return;
                }
                const bool markup = capabilities.value().contains(QStringLiteral("body-markup"));
                QVariantMap hints;
                hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("kelbo"));
                const QVariant image = imageData(picture);
                if (image.isValid())
                    hints.insert(QStringLiteral("image-data"), image);
                QDBusMessage notify = call(QStringLiteral("Notify"));
                notify << QStringLiteral("Kelbo") << 0U << QStringLiteral("kelbo") << title
                       << body(text, markup) << QStringList() << hints << -1;
                auto *notifyCall =
                    new QDBusPendingCallWatcher(bus.asyncCall(notify, CallTimeoutMs), this);
                connect(notifyCall, &QDBusPendingCallWatcher::finished, this,
                        [answer](QDBusPendingCallWatcher *notifyAnswer) {
                            notifyAnswer->deleteLater();
                            const QDBusPendingReply<uint> id = *notifyAnswer;
                            if (id.isError())
                                answer(false, reasonOf(id.error()));
                            else if (id.value() == 0)
                                answer(false,
                                       QStringLiteral("réponse sans numéro de notification"));
                            else
                                answer(true, QString());
                        });
            });
}
