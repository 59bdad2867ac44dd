// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Shows a window to the user: restored when a window manager minimised it (one that draws a
// minimise button whatever the window asks for), raised above the others and made active. A
// window still minimised would stay out of sight: as a tool window it has no taskbar entry. On
// Wayland, where a window cannot know it was put away, a window on screen is mapped anew.
void bringForward(QWidget *window);

// Shows a window without making it active: the keyboard stays with the window that has it (a
// window manager of X11 is asked not to give it the focus). A window already on screen is left as
// it is.
void showWithoutFocus(QWidget *window);
