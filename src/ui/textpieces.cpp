// SPDX-License-Identifier: GPL-3.0-or-later
#include "textpieces.h"

#include <QList>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace
{
// Where the pieces of the kind asked for begin and end, 0 and the length included, in order.
QList<int> boundaries(const QString &text, QAccessible::TextBoundaryType boundary)
{
    const int length = int(text.size());
    QList<int> at{0};
    const auto add = [&at](int position) {
        if (position > at.last())
            at.append(position);
    };
    switch (boundary) {
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::NoBoundary:
        break;
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        const QTextBoundaryFinder::BoundaryType type =
            boundary == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
            : boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                    : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(type, text);
        // A word piece starts or ends at a word (the gap between two words is a piece of its
        // own); a place where the text may only break, as between a full stop and a blank,
        // cuts nothing.
        for (int position = finder.toNextBoundary(); position > 0 && position < length;
             position = finder.toNextBoundary()) {
            if (type != QTextBoundaryFinder::Word ||
                finder.boundaryReasons() &
                    (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem))
                add(position);
        }
        break;
    }
    }
    add(length);
    return at;
}

TextPiece piece(const QString &text, const QList<int> &at, qsizetype index)
{
    if (index < 0 || index + 1 >= at.size())
        return {};
    return {text.mid(at[index], at[index + 1] - at[index]), at[index], at[index + 1]};
}
} // namespace

TextPiece textPiece(const QString &text, int offset, QAccessible::TextBoundaryType boundary,
                    TextSide side)
{
    const int length = int(text.size());
    if (offset == -1)
        offset = length;
    if (offset < 0 || offset > length)
        return {};
    const QList<int> at = boundaries(text, boundary);
    // The piece that holds the offset: the last one from where it starts on.
    qsizetype index = std::upper_bound(at.cbegin(), at.cend(), offset) - at.cbegin() - 1;
    if (offset == length) {
        // Past the last character there is no character, but the last word, sentence and line
        // end there; an empty text has none of them.
        if (boundary == QAccessible::CharBoundary || length == 0) {
            if (side == TextSide::At)
                return {QString(), length, length};
            if (side == TextSide::After)
                return {};
        }
        index = at.size() - 2;
        if (boundary == QAccessible::CharBoundary)
            ++index; // the character before the end is the one before the empty one at it
    }
    switch (side) {
    case TextSide::Before:
        return piece(text, at, index - 1);
    case TextSide::At:
        return piece(text, at, index);
    case TextSide::After:
        return piece(text, at, index + 1);
    }
    return {};
}
