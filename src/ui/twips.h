// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// A control showing text, with the size in twips that the layout gives its text. sample stands
// for a text the control will show later (a number, a date); empty means the control's own text.
struct TextFit {
    QWidget *widget;
    QSize twips;
    QString sample = {};
};

// Window geometry written in twips (1/1440 inch): 15 twips make one logical pixel, times one
// scale factor for the whole window so that texts drawn in today's fonts fit their boxes.
class TwipScale
{
public:
    explicit TwipScale(double factor = 1.0) : m_factor(factor) {}

    // The smallest factor, from 1 upwards by hundredths, at which every control's text fits in
    // its room: buttons and check boxes at their size hint, labels with their text (wrapped when
    // they wrap), line edits with room for the sample, group box captions, and a tab row in one
    // line no taller than the room.
    static TwipScale fitting(const QList<TextFit> &fits);

    double factor() const { return m_factor; }
    int px(int twips) const;
    QSize size(int width, int height) const;
    // Edges are scaled, not sizes, so that controls touching in twips touch in pixels.
    QRect rect(int left, int top, int width, int height) const;
    QRect rect(const QRect &twips) const
    {
        return rect(twips.x(), twips.y(), twips.width(), twips.height());
    }

private:
    double m_factor;
};
