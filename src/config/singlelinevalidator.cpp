// SPDX-License-Identifier: GPL-3.0-or-later
#include "singlelinevalidator.h"

#include "data/singleline.h"

QValidator::State SingleLineValidator::validate(QString &input, int &pos) const
{
    if (!isSingleLine(input)) {
        // The caret stays after what was before it, counted once that part is one line too.
        pos = int(toSingleLine(QStringView(input).left(pos)).size());
        input = toSingleLine(input);
        pos = qMin(pos, int(input.size()));
    }
    return Acceptable;
}
