// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Sets over the application's style (the desktop's, Fusion by default) one that draws everything
// as that style does, but on a dark palette (a window darker than its text) strengthens two marks
// that dark themes leave faint: the frame of a check box and the keyboard focus frame of a button
// are drawn again in a tint that stands out at least GraphicContrast (ui/contrast.h) from what lies
// beside them. On a light palette nothing changes. Call it before a window is shown; calling it
// again does nothing while it is in place.
void useReadableStyle();
