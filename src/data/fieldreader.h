// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringView>

// Reads the data file's text as the two readers need it. Lines end with CR LF, LF or a lone CR;
// CR CR LF, which some phone and mail tools write, is one line end too.
//  - An item runs to the next comma or line end; blanks (spaces, tabs) around it are dropped. An
//    empty line is one empty item.
//  - A rest of line runs to the line end, commas included, so that names and appointment texts
//    holding commas are read whole.
//  - A line runs to the line end.
// Reading at the end of the text gives an empty value; nothing reads past the end.
class FieldReader
{
public:
    explicit FieldReader(QStringView text) : m_text(text) {}

    bool atEnd() const { return m_pos >= m_text.size(); }

    QStringView nextItem();
    QStringView restOfLine();
    QStringView nextLine();

    // The line the last value read came from, counted from 1, and where that line starts.
    int lastLine() const { return m_lastLine; }
    qsizetype lastLineStart() const { return m_lastLineStart; }
    // The whole line that starts at start, without its line end.
    QStringView lineAt(qsizetype start) const;

private:
    QStringView readUntil(bool stopAtComma);

    QStringView m_text;
    qsizetype m_pos = 0;
    int m_line = 1;
    qsizetype m_lineStart = 0;
    int m_lastLine = 0;
    qsizetype m_lastLineStart = 0;
};

// The text without the blanks (spaces, tabs) at both ends.
QStringView trimBlanks(QStringView text);
