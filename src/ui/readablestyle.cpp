// SPDX-License-Identifier: GPL-3.0-or-later
#include "readablestyle.h"

#include "contrast.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <memory>

namespace
{
bool darkPalette(const QPalette &palette)
{
    return relativeLuminance(palette.color(QPalette::Window)) <
           relativeLuminance(palette.color(QPalette::WindowText));
}

// A frame one pixel wide along the inside of rect.
void drawFrame(QPainter *painter, const QRect &rect, const QColor &color)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setPen(color);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

class ReadableStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget) const override
    {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (!darkPalette(option->palette))
            return;
        const QPalette &palette = option->palette;
        if (element == PE_IndicatorCheckBox) {
            // The box's frame against the window around it and the box's own inside.
            drawFrame(painter, option->rect,
                      readableTint(palette.color(QPalette::WindowText),
                                   {palette.color(QPalette::Window), palette.color(QPalette::Base)},
                                   GraphicContrast));
        } else if (element == PE_PanelButtonCommand && (option->state & State_HasFocus) &&
                   (option->state & State_KeyboardFocusChange)) {
            // Inside the button's own border, against what the button draws there without the
            // focus (a bevel of its own) and its face.
            const QRect frame = option->rect.adjusted(1, 1, -1, -1);
            QList<QColor> under = unfocusedFrame(option, widget, frame);
            under.append(palette.color(QPalette::Button));
            drawFrame(painter, frame,
                      readableTint(palette.color(QPalette::Highlight), under, GraphicContrast));
        }
    }

private:
    // The colours of the pixels along frame in the panel as the style draws it without focus.
    QList<QColor> unfocusedFrame(const QStyleOption *option, const QWidget *widget,
                                 const QRect &frame) const
    {
        QImage plain(option->rect.size(), QImage::Format_ARGB32_Premultiplied);
        plain.fill(option->palette.color(QPalette::Window));
        {
            QPainter painter(&plain);
            painter.translate(-option->rect.topLeft());
            // A copy of the option's own type: a button's option carries more than QStyleOption
            // (which has no virtual destructor, so it is never deleted through a base pointer).
            const auto drawPlain = [&](auto copy) {
                copy.state &= ~(State_HasFocus | State_KeyboardFocusChange);
                QProxyStyle::drawPrimitive(PE_PanelButtonCommand, &copy, &painter, widget);
            };
            if (const auto *button = qstyleoption_cast<const QStyleOptionButton *>(option))
                drawPlain(QStyleOptionButton(*button));
            else
                drawPlain(QStyleOption(*option));
        }
        const QRect line = frame.translated(-option->rect.topLeft());
        QList<QColor> colors;
        const auto add = [&](int x, int y) {
            if (plain.rect().contains(x, y)) {
                const QColor color = QColor::fromRgb(plain.pixel(x, y));
                if (!colors.contains(color))
                    colors.append(color);
            }
        };
        for (int x = line.left(); x <= line.right(); ++x) {
            add(x, line.top());
            add(x, line.bottom());
        }
        for (int y = line.top(); y <= line.bottom(); ++y) {
            add(line.left(), y);
            add(line.right(), y);
        }
        return colors;
    }
};
} // namespace

void useReadableStyle()
{
    if (dynamic_cast<ReadableStyle *>(QApplication::style()))
        return;
    QApplication::setStyle(new ReadableStyle(QStyleFactory::create(QApplication::style()->name())));
}
