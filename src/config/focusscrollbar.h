// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QScrollBar>

// A scroll bar that shows when it has the keyboard focus: many styles (Fusion among them) draw
// a focused scroll bar just as an unfocused one. The mark is a ring along the bar's edges, inside
// its rectangle so that nothing moves, in the palette's highlight colour, tinted until it stands
// out at least GraphicContrast from every pixel the bar itself draws under the ring.
class FocusScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor ringColor();
};
