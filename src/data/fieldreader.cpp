// SPDX-License-Identifier: GPL-3.0-or-later
#include "fieldreader.h"

// Only spaces and tabs count as blanks; other white space is kept.
QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text[begin] == u' ' || text[begin] == u'\t'))
        ++begin;
    while (end > begin && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(begin, end - begin);
}

QStringView FieldReader::readUntil(bool stopAtComma)
{
    // Recorded before reading, so lastLine() names the line the value started on even after the
    // read consumes that line's end.
    m_lastLine = m_line;
    m_lastLineStart = m_lineStart;
    const qsizetype begin = m_pos;
    const qsizetype size = m_text.size();
    while (m_pos < size) {
        const char16_t c = m_text[m_pos].unicode();
        if (c == u'\r' || c == u'\n' || (stopAtComma && c == u','))
            break;
        ++m_pos;
    }
    const QStringView value = m_text.sliced(begin, m_pos - begin);
    if (m_pos < size) {
        const char16_t c = m_text[m_pos].unicode();
        ++m_pos;
        if (c == u'\r') {
            // CR LF, and CR CR LF; a CR alone ends its line by itself.
            if (m_pos + 1 < size && m_text[m_pos] == u'\r' && m_text[m_pos + 1] == u'\n')
                ++m_pos;
            if (m_pos < size && m_text[m_pos] == u'\n')
                ++m_pos;
        }
        // A comma keeps the same line; any line end moves the line count and the line start
        // forward.
        if (c != u',') {
            ++m_line;
            m_lineStart = m_pos;
        }
    }
    return value;
}

// start is expected to be a line start, as given by lastLineStart().
QStringView FieldReader::lineAt(qsizetype start) const
{
    qsizetype end = start;
    while (end < m_text.size() && m_text[end] != u'\r' && m_text[end] != u'\n')
        ++end;
    return m_text.sliced(start, end - start);
}

QStringView FieldReader::nextItem()
{
    return trimBlanks(readUntil(true));
}

QStringView FieldReader::restOfLine()
{
    return trimBlanks(readUntil(false));
}

QStringView FieldReader::nextLine()
{
    // Unlike restOfLine(), the blanks are kept.
    return readUntil(false);
}
