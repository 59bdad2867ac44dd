// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The palettes a desktop may give both windows, light and dark, and a widget's pixels as it
// draws itself: shared by the tests of colours and focus marks.

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

// A desktop palette with a dark window, text and highlight as given; the roles a style draws
// frames and buttons with are derived from the window colour as dark themes do.
inline QPalette darkPalette(const QColor &window, const QColor &text, const QColor &highlight)
{
    QPalette palette(text, window, window.lighter(150), window.darker(200), window.darker(130),
                     text, text, window.darker(120), window);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The palettes a desktop may give: Fusion's own (light), a grey dark theme like GNOME's, and a
// black one whose highlight is too dark to see on it as it is.
inline QPalette namedPalette(const QString &name)
{
    if (name == QLatin1String("dark"))
        return darkPalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec),
                           QColor(0x15, 0x53, 0x9e));
    if (name == QLatin1String("black"))
        return darkPalette(Qt::black, Qt::white, QColor(0x00, 0x00, 0x60));
    return QApplication::style()->standardPalette();
}

// A widget's pixels as it draws itself.
inline QImage drawn(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}
