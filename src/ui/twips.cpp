// SPDX-License-Identifier: GPL-3.0-or-later
#include "twips.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double TwipsPerPixel = 15.0;

double factorFor(int pixels, int twips)
{
    return twips > 0 ? pixels * TwipsPerPixel / twips : 1.0;
}
} // namespace

TwipScale TwipScale::fitting(const QList<Need> &needs)
{
    double factor = 1.0;
    // A control's edges are rounded where it stands, which can take one pixel off its size:
    // ask for one more.
    for (const Need &need : needs) {
        factor = std::max({factor, factorFor(need.pixels.width() + 1, need.twips.width()),
                           factorFor(need.pixels.height() + 1, need.twips.height())});
    }
    return TwipScale(factor);
}

int TwipScale::px(int twips) const
{
    return int(std::ceil(twips * m_factor / TwipsPerPixel - 1e-9));
}

QSize TwipScale::size(int width, int height) const
{
    return {px(width), px(height)};
}

QRect TwipScale::rect(int left, int top, int width, int height) const
{
    const int x = px(left);
    const int y = px(top);
    return {x, y, px(left + width) - x, px(top + height) - y};
}
