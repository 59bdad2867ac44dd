// SPDX-License-Identifier: GPL-3.0-or-later
#include "twips.h"

#include <algorithm>
#include <cmath>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTabWidget>

namespace
{
constexpr double TwipsPerPixel = 15.0;
constexpr double LargestFactor = 3.0;

bool labelFits(const QLabel *label, const QString &text, QSize room)
{
    // The frame and margins take the same room whatever the label's size.
    const QSize chrome = label->size() - label->contentsRect().size();
    const int margin = 2 * label->margin();
    const int width = room.width() - chrome.width() - margin;
    const int height = room.height() - chrome.height() - margin;
    const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
    const QRect needed =
        label->fontMetrics().boundingRect(QRect(0, 0, width, 1 << 20), flags, text);
    return needed.width() <= width && needed.height() <= height;
}

bool lineEditFits(const QLineEdit *edit, const QString &text, QSize room)
{
    // The minimum size hint leaves room for one character of the widest kind; put the sample
    // in its place, with the edit's inner margin on both sides and a caret.
    const QFontMetrics metrics = edit->fontMetrics();
    const QSize hint = edit->minimumSizeHint();
    const int width =
        hint.width() - metrics.maxWidth() + metrics.horizontalAdvance(text) + 2 * 2 + 1;
    return width <= room.width() && hint.height() <= room.height();
}

// The caption with the style's indent on both sides, and its height from the box's top edge.
bool captionFits(const QGroupBox *box, QSize room)
{
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.lineWidth = 1;
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = box->alignment();
    option.rect = QRect(0, 0, room.width(), 1 << 20);
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return label.right() + 1 + label.left() <= room.width() && label.bottom() + 1 <= room.height();
}

bool fits(const TextFit &fit, QSize room)
{
    QWidget *w = fit.widget;
    if (auto *label = qobject_cast<QLabel *>(w))
        return labelFits(label, fit.sample.isEmpty() ? label->text() : fit.sample, room);
    if (auto *edit = qobject_cast<QLineEdit *>(w))
        return lineEditFits(edit, fit.sample, room);
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        const QSize hint = button->sizeHint();
        return hint.width() <= room.width() && hint.height() <= room.height();
    }
    if (auto *box = qobject_cast<QGroupBox *>(w))
        return captionFits(box, room);
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        const QSize row = tabs->tabBar()->sizeHint();
        return row.width() <= room.width() && row.height() <= room.height();
    }
    return true;
}
} // namespace

TwipScale TwipScale::fitting(const QList<TextFit> &fits)
{
    for (int hundredths = 100; hundredths < LargestFactor * 100; ++hundredths) {
        const TwipScale scale(hundredths / 100.0);
        const bool all = std::all_of(fits.begin(), fits.end(), [&](const TextFit &fit) {
            // A control's edges are rounded where it stands, which can take one pixel off the
            // size it has at the origin: it must fit in one pixel less.
            const QSize room = scale.rect(0, 0, fit.twips.width(), fit.twips.height()).size();
            return ::fits(fit, room - QSize(1, 1));
        });
        if (all)
            return scale;
    }
    return TwipScale(LargestFactor);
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
