// SPDX-License-Identifier: GPL-3.0-or-later
#include "traypresence.h"

#include <cstdlib>
#include <memory>
#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <utility>
#include <xcb/xcb.h>

namespace
{
const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
// A watcher that does not answer within this time is taken as absent; the question comes back
// with the next look.
constexpr int AnswerMs = 500;

// The watcher's last answer, whether a question is on its way, and who hears the answers.
bool hostRegistered = false;
bool asking = false;
struct Listener {
    QPointer<QObject> context;
    std::function<void()> answered;
};
QList<Listener> listeners;

void heard(const QDBusMessage &answer)
{
    hostRegistered = answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
                     answer.arguments().first().value<QDBusVariant>().variant().toBool();
    asking = false;
    listeners.removeIf([](const Listener &listener) { return !listener.context; });
    // A listener may add another while it is called.
    const QList<Listener> now = listeners;
    for (const Listener &listener : now) {
        if (listener.context)
            listener.answered();
    }
}

// Asks the watcher whether a host is registered, without waiting: the answer, an error (no
// watcher on the bus) or the end of AnswerMs comes back through the event loop.
void ask()
{
    if (asking)
        return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        hostRegistered = false;
        return;
    }
    QDBusMessage get = QDBusMessage::createMethodCall(
        Watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << Watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    // A watcher that is not running is not started for this question.
    get.setAutoStartService(false);
    asking = true;
    auto *call = new QDBusPendingCallWatcher(bus.asyncCall(get, AnswerMs));
    QObject::connect(call, &QDBusPendingCallWatcher::finished, call, [call] {
        call->deleteLater();
        heard(call->reply());
    });
}

// The X screen Kelbo runs on: the number after the dot of DISPLAY (":0.1"), 0 by default.
int screenNumber()
{
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.indexOf('.', colon < 0 ? 0 : colon);
    if (dot < 0)
        return 0;
    bool ok = false;
    const int number = display.mid(dot + 1).toInt(&ok);
    return ok ? number : 0;
}

struct FreeReply {
    void operator()(void *reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;
} // namespace

bool TrayPresence::statusNotifierHost()
{
    ask();
    return hostRegistered;
}

void TrayPresence::whenHostAnswers(QObject *context, std::function<void()> answered)
{
    listeners.append({context, std::move(answered)});
}

bool TrayPresence::xembedTray()
{
    const auto *x11 =
        qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    xcb_connection_t *connection = x11->connection();
    const QByteArray name = "_NET_SYSTEM_TRAY_S" + QByteArray::number(screenNumber());
    // The atom exists once a tray has ever run on this display; it is not made here.
    const Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data()),
        nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const Reply<xcb_get_selection_owner_reply_t> owner(xcb_get_selection_owner_reply(
        connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    return owner && owner->owner != XCB_NONE;
}

TrayPresence::Kind TrayPresence::current()
{
    if (statusNotifierHost())
        return Kind::StatusNotifier;
    if (xembedTray())
        return Kind::XEmbed;
    return Kind::None;
}
