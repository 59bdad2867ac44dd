// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

// Window geometry written in twips (1/1440 inch): 15 twips make one logical pixel, times one
// scale factor for the whole window so that texts drawn in today's fonts fit their boxes.
class TwipScale
{
public:
    // What one control's text needs, in pixels, inside the box it has, in twips.
    struct Need {
        QSize pixels;
        QSize twips;
    };

    explicit TwipScale(double factor = 1.0) : m_factor(factor) {}

    // The smallest factor, 1 or more, with which every need fits.
    static TwipScale fitting(const QList<Need> &needs);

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
