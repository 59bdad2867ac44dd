// SPDX-License-Identifier: GPL-3.0-or-later
#include "bringforward.h"

#include <QGuiApplication>
#include <QWidget>

void bringForward(QWidget *window)
{
    // Showing alone keeps a minimised window minimised.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    // A Wayland compositor never tells a window that it was minimised or put away (sway's
    // scratchpad), and it lets a window take the focus only with an activation token, which a
    // click on the tray icon or a second start does not bring. A window mapped anew is shown and
    // focused as any new window is.
    if (window->isVisible() && QGuiApplication::platformName() == QLatin1String("wayland"))
        window->hide();
    window->show();
    window->raise();
    window->activateWindow();
}

void showWithoutFocus(QWidget *window)
{
    if (window->isVisible())
        return;
    // Only for this showing: a window brought forward later takes the keyboard as usual.
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    window->show();
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
}
