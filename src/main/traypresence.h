// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QObject;

// Which kind of system tray the desktop offers Kelbo's icon, asked of the desktop directly. Qt's
// own QSystemTrayIcon::isSystemTrayAvailable() is not asked: Qt settles at its first tray
// question of a run whether to use a StatusNotifierItem host, so asking it before the panel is
// up would keep the icon out of that panel for the whole run.
namespace TrayPresence
{
enum class Kind {
    None,
    XEmbed,         // an X11 tray that embeds the icon's window (trayer, stalonetray, ...)
    StatusNotifier, // a StatusNotifierItem host on the session bus (KDE, Xfce, LXQt, waybar, ...)
};

// A StatusNotifierItem host is registered with the watcher on the session bus: the watcher's
// last answer, false until one came. Each call asks again in the background, one question at a
// time; the event loop never waits on the bus.
bool statusNotifierHost();
// Calls answered() whenever an answer of the watcher comes, as long as context lives.
void whenHostAnswers(QObject *context, std::function<void()> answered);
// On X11, a tray owns the _NET_SYSTEM_TRAY selection of the screen.
bool xembedTray();
// The kind that an icon made now would go to, as far as the desktop has answered: Qt prefers a
// StatusNotifierItem host when there is one, as this does.
Kind current();
} // namespace TrayPresence
