// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Shows a window to the user: restored when a window manager minimised it (one that draws a
// minimise button whatever the window asks for), raised above the others and made active. A
// window still minimised would stay out of sight: as a tool window it has no taskbar entry. On
// Wayland, where a window cannot know it was put away, a window on screen is mapped anew.
void bringForward(QWidget *window);
