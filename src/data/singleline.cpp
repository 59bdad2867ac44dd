// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleline.h"

namespace
{
bool breaksLine(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029;
}
} // namespace

QString toSingleLine(QStringView text)
{
    QString out;
    // The result is never longer than text: each unit gives at most one, and CR LF gives a single
    // blank.
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!breaksLine(c)) {
            out += QChar(c);
            continue;
        }
        // CR LF is one line break, hence one blank.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        out += u' ';
    }
    return out;
}

bool isSingleLine(QStringView text)
{
    // Surrogate units never count as breaks, so characters beyond the BMP pass through unchanged.
    for (const QChar c : text) {
        if (breaksLine(c.unicode()))
            return false;
    }
    return true;
}
