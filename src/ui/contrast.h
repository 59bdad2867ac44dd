// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QList>

class QWidget;

// Colours that stay readable on whatever palette the desktop gives, measured as WCAG 2.x does:
// the relative luminance of an sRGB colour and the contrast ratio of two of them.

// The least ratio for text (WCAG AA, normal size), and for a focus mark or another shape a
// user must see.
inline constexpr double TextContrast = 4.5;
inline constexpr double GraphicContrast = 3.0;

// 0 for black to 1 for white.
double relativeLuminance(const QColor &color);
// From 1 (the same luminance) to 21 (black on white); the order of the colours does not matter.
double contrastRatio(const QColor &a, const QColor &b);

// color when it reaches minimum against every one of backgrounds; otherwise the least mix of it
// with white or with black that does (the same hue, lighter or darker), whichever needs less of
// a mix. When no mix reaches minimum, the mix that comes nearest.
QColor readableTint(const QColor &color, const QList<QColor> &backgrounds, double minimum);

// Draws widget's text in color, or in the tint of it that reaches TextContrast against the
// widget's background, and keeps doing so when the palette, the style or the theme changes.
// The widget fills its own background, so that the ratio holds for what is drawn behind it.
void keepTextReadable(QWidget *widget, const QColor &color);
