// SPDX-License-Identifier: GPL-3.0-or-later
#include "contrast.h"

#include <QEvent>
#include <QPalette>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace
{
// Channel 0 to 255 to linear light on the sRGB curve WCAG 2.x uses: 0 gives 0, 255 gives 1.
double linear(int channel)
{
    const double c = channel / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Order does not matter: white (1) against black (0) gives 1.05 / 0.05 = 21, and equal luminances
// give 1.
double ratio(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// color moved steps/255 of the way to target, channel by channel.
QColor mixed(const QColor &color, const QColor &target, int steps)
{
    const auto channel = [steps](int from, int to) {
        // Going from 0 toward 255 at steps 128 gives 0 + 255 * 128 / 255 = 128.
        return qRound(from + (to - from) * steps / 255.0);
    };
    return QColor(channel(color.red(), target.red()), channel(color.green(), target.green()),
                  channel(color.blue(), target.blue()));
}

// Keeps a widget's text colour readable on its background: set again whenever what it is
// measured against may have changed.
class ReadableText : public QObject
{
public:
    // Owned by widget as its QObject parent, so it lives and dies with it.
    ReadableText(QWidget *widget, const QColor &color)
        : QObject(widget), m_widget(widget), m_color(color)
    {
        widget->setAutoFillBackground(true);
        widget->installEventFilter(this);
        // Applied at once, since the filter only reacts to later changes.
        apply();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        // A palette that changes reaches the widget as PaletteChange once it is resolved; the
        // others come before that, or without it when only the style or theme changed.
        case QEvent::PaletteChange:
        case QEvent::ApplicationPaletteChange:
        case QEvent::ThemeChange:
        case QEvent::StyleChange:
            apply();
            break;
        default:
            break;
        }
        // Never swallows the event: the widget still handles each change itself.
        return QObject::eventFilter(watched, event);
    }

private:
    void apply()
    {
        QPalette palette = m_widget->palette();
        bool changed = false;
        // Every group is tinted, so the text stays readable when the window loses focus or the
        // widget is disabled.
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            const QColor background = palette.color(group, m_widget->backgroundRole());
            const QColor text = readableTint(m_color, {background}, TextContrast);
            if (palette.color(group, QPalette::WindowText) != text) {
                palette.setColor(group, QPalette::WindowText, text);
                changed = true;
            }
        }
        // Setting the palette sends PaletteChange again; the second pass finds nothing to do.
        if (changed)
            m_widget->setPalette(palette);
    }

    QWidget *m_widget;
    QColor m_color;
};
} // namespace

double relativeLuminance(const QColor &color)
{
    // Converted with toRgb first, so colours given as HSV or CMYK still yield RGB channels.
    const QColor rgb = color.toRgb();
    // The weights sum to 1, so white gives 1 and black gives 0.
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    return ratio(relativeLuminance(a), relativeLuminance(b));
}

QColor readableTint(const QColor &color, const QList<QColor> &backgrounds, double minimum)
{
    QList<double> luminances;
    for (const QColor &background : backgrounds)
        luminances.append(relativeLuminance(background));
    // Sorted and deduplicated, so repeated backgrounds, such as many equal pixels, are measured
    // once.
    std::sort(luminances.begin(), luminances.end());
    luminances.erase(std::unique(luminances.begin(), luminances.end()), luminances.end());
    // The lowest ratio of a candidate against all backgrounds; with no backgrounds it is infinity,
    // so color comes back unchanged.
    const auto worst = [&luminances](const QColor &candidate) {
        const double own = relativeLuminance(candidate);
        double least = std::numeric_limits<double>::infinity();
        for (const double luminance : std::as_const(luminances))
            least = std::min(least, ratio(own, luminance));
        return least;
    };

    QColor nearest = color.toRgb();
    double nearestRatio = worst(nearest);
    if (nearestRatio >= minimum)
        return nearest;
    // The fewest steps that reach minimum, and the mix they give.
    std::optional<std::pair<int, QColor>> found;
    for (const QColor &target : {QColor(Qt::white), QColor(Qt::black)}) {
        for (int steps = 1; steps <= 255; ++steps) {
            // Black is only searched below white's step count, so on a tie white wins: white at 40
            // steps means black tries 1 to 39.
            if (found && steps >= found->first)
                break;
            const QColor candidate = mixed(color.toRgb(), target, steps);
            const double candidateRatio = worst(candidate);
            if (candidateRatio >= minimum) {
                found = std::pair(steps, candidate);
                break;
            }
            // Failing mixes still update the best ratio seen, which is returned when neither
            // direction reaches minimum.
            if (candidateRatio > nearestRatio) {
                nearest = candidate;
                nearestRatio = candidateRatio;
            }
        }
    }
    return found ? found->second : nearest;
}

void keepTextReadable(QWidget *widget, const QColor &color)
{
    // The pointer is not kept: the widget, as parent, deletes the helper.
    new ReadableText(widget, color);
}
