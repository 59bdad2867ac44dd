// SPDX-License-Identifier: GPL-3.0-or-later
#include "bringforward.h"

#include <QWidget>

void bringForward(QWidget *window)
{
    // Showing alone keeps a minimised window minimised.
    if (window->isMinimized())
        window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
