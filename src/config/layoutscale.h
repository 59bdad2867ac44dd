// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/twips.h"

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// A control showing text, with the size in twips that the layout gives it. sample stands for a
// text the control will show later (a number, a date); empty means the control's own text.
struct TextFit {
    QWidget *widget;
    QSize twips;
    QString sample;
};

// The smallest factor, from 1 upwards by hundredths, at which every control's text fits in its
// place: buttons and check boxes at their size hint, labels with their text (wrapped when
// they wrap), line edits with room for the sample, group box titles, and a tab row in one line.
double fittingScale(const QList<TextFit> &fits);
