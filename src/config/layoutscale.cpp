// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutscale.h"

#include <algorithm>
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtMath>

namespace
{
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
        return box->minimumSizeHint().width() <= room.width();
    if (auto *tabs = qobject_cast<QTabWidget *>(w))
        return tabs->tabBar()->sizeHint().width() <= room.width();
    return true;
}
} // namespace

double fittingScale(const QList<TextFit> &fits)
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
            return scale.factor();
    }
    return LargestFactor;
}
