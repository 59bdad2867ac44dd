// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// A tooltip that shows a text as it stands. Qt shows a tooltip as rich text when it looks like
// markup, so a name such as "<b>Zoé</b>" would lose its tags: such a text is escaped.
enum class ToolTipLines {
    One,     // kept on one line, as a plain tooltip is
    Wrapped, // always escaped, and wrapped to a reasonable width
};
QString plainToolTip(const QString &text, ToolTipLines lines = ToolTipLines::One);
