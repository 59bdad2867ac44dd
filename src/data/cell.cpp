// SPDX-License-Identifier: GPL-3.0-or-later
#include "cell.h"

namespace
{
constexpr int MaxDigits = 18;

// Only space and tab are blanks here; other whitespace makes the text not a number.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
} // namespace

// Blanks at both ends are dropped, then one sign is taken, then 1 to 18 digits: " -05 " gives -5,
// while "-", "+ 5" and "5 5" give nothing. Eighteen nines stay below the qint64 limit of about
// 9.2e18.
std::optional<qint64> parseWholeNumber(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    bool negative = false;
    if (begin < end && (text[begin] == u'-' || text[begin] == u'+')) {
        negative = text[begin] == u'-';
        ++begin;
    }
    if (begin == end || end - begin > MaxDigits)
        return std::nullopt;
    qint64 value = 0;
    for (qsizetype i = begin; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return negative ? -value : value;
}

Cell Cell::fromItem(QStringView item)
{
    // Only bare digits become a number: "05" becomes 5, losing its zero, while "-5", " 5" and a
    // 19-digit run stay texts. The digit check already passed, so the dereference cannot meet an
    // empty optional.
    if (item.isEmpty() || item.size() > MaxDigits)
        return Cell(item.toString());
    for (QChar c : item) {
        if (c < u'0' || c > u'9')
            return Cell(item.toString());
    }
    return Cell(*parseWholeNumber(item));
}

std::optional<qint64> Cell::toNumber() const
{
    // Empty reads as 0, which is how empty equals 0 in operator==.
    if (isEmpty())
        return 0;
    if (const auto *n = std::get_if<qint64>(&m_value))
        return *n;
    return parseWholeNumber(std::get<QString>(m_value));
}

QString Cell::toText() const
{
    if (const auto *n = std::get_if<qint64>(&m_value))
        return QString::number(*n);
    if (const auto *s = std::get_if<QString>(&m_value))
        return *s;
    return QString();
}

QString Cell::toFileLine() const
{
    // A negative number puts its minus where a positive one has its leading blank: 5 is written "
    // 5 " and -5 "-5 ".
    if (const auto *n = std::get_if<qint64>(&m_value))
        return *n < 0 ? QString::number(*n) + u' ' : u' ' + QString::number(*n) + u' ';
    return toText();
}

// Two empties reach the numeric case and compare 0 with 0, so they are equal. A text that does not
// read as a number, compared with any number, gives false.
bool operator==(const Cell &a, const Cell &b)
{
    if (a.isText() && b.isText())
        return std::get<QString>(a.m_value) == std::get<QString>(b.m_value);
    // Empty against a text compares as the empty text.
    if (a.isEmpty() && b.isText())
        return std::get<QString>(b.m_value).isEmpty();
    if (a.isText() && b.isEmpty())
        return std::get<QString>(a.m_value).isEmpty();
    // Otherwise at least one side is a number (or both are empty): compare as numbers.
    const auto x = a.toNumber();
    const auto y = b.toNumber();
    return x && y && *x == *y;
}
