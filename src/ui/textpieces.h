// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QString>

// How a screen reader reads a text piece by piece: the character, word, sentence or line at,
// before or after an offset. Every offset from 0 to the text's length has an answer, the end of
// the text included (where a reader asks once the caret has moved past the last letter): there
// the character is empty and the word, sentence or line is the last one.
struct TextPiece {
    QString text;
    int start = -1; // -1 (with end) when there is no such piece
    int end = -1;

    bool operator==(const TextPiece &) const = default;
};

enum class TextSide { Before, At, After };

// The pieces cut the text in order, with nothing left over: a word piece is a word or what lies
// between two words. The texts read this way (a line edit, a browse bar's entry) are one line
// each: the line, the paragraph and the whole text are the same piece. An offset outside 0 to the
// length has no piece; -1 stands for the length.
TextPiece textPiece(const QString &text, int offset, QAccessible::TextBoundaryType boundary,
                    TextSide side);
