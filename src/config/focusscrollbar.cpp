// SPDX-License-Identifier: GPL-3.0-or-later
#include "focusscrollbar.h"

#include "ui/contrast.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSet>
#include <QStyle>
#include <QStyleOptionSlider>

namespace
{
// The ring's width in logical pixels.
constexpr int RingWidth = 2;

QRegion ring(const QRect &rect, int width)
{
    return QRegion(rect).subtracted(QRegion(rect.adjusted(width, width, -width, -width)));
}
} // namespace

void FocusScrollBar::paintEvent(QPaintEvent *event)
{
    QScrollBar::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setClipRegion(ring(rect(), RingWidth));
    painter.fillRect(rect(), ringColor());
}

// The bar drawn as it looks without the focus, and the ring's colour chosen against the pixels
// the ring covers there, whatever the style draws (the handle moves under it: chosen afresh at
// each paint).
QColor FocusScrollBar::ringColor()
{
    const qreal ratio = devicePixelRatioF();
    QImage plain(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    plain.setDevicePixelRatio(ratio);
    plain.fill(palette().color(backgroundRole()));
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.subControls = QStyle::SC_All;
        option.state &= ~QStyle::State_HasFocus;
        QPainter painter(&plain);
        style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &painter, this);
    }
    const int width = qMax(1, qRound(RingWidth * ratio));
    QSet<QRgb> under;
    for (const QRect &band : ring(plain.rect(), width)) {
        for (int y = band.top(); y <= band.bottom(); ++y) {
            for (int x = band.left(); x <= band.right(); ++x)
                under.insert(plain.pixel(x, y));
        }
    }
    QList<QColor> colors;
    for (const QRgb pixel : std::as_const(under))
        colors.append(QColor::fromRgb(pixel));
    return readableTint(palette().color(QPalette::Highlight), colors, GraphicContrast);
}
