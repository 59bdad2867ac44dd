// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

// Marks a widget while it has the keyboard focus: a ring two pixels wide along the inside of its
// edges, drawn over it and its children (a list's lines among them), in the palette's highlight
// colour tinted until it stands out at least GraphicContrast (ui/contrast.h) from every pixel the
// widget draws under the ring. Many styles (Fusion among them) mark a focused list only faintly.
// Nothing moves and nothing is drawn while the widget is without the focus.
void showFocusRing(QWidget *widget);
