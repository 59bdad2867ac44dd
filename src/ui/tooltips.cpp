// SPDX-License-Identifier: GPL-3.0-or-later
#include "tooltips.h"

#include <QTextDocument>

QString plainToolTip(const QString &text, ToolTipLines lines)
{
    // Wrapped text goes in a paragraph, which Qt's rich text wraps; escaping keeps its tags
    // literal.
    if (lines == ToolTipLines::Wrapped)
        return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
    if (!Qt::mightBeRichText(text))
        return text;
    // The white-space:pre style keeps the escaped text on one line.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}
