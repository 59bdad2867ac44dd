// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcodec.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <QStringDecoder>

namespace
{
// windows-1252 is ISO 8859-1 but for the bytes 0x80 to 0x9F, which hold these characters; the
// five bytes the code page leaves unassigned stand for the C1 controls of the same value, as in
// the system's conversion tables. Written here rather than asked of the system's converter: that
// one loads its conversion data for every file read, which costs more than reading the file.
constexpr char16_t HighBytes[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};

bool isAscii(QByteArrayView bytes)
{
    // Eight bytes at a time: a data file is read at every pass.
    const char *p = bytes.constData();
    const char *const end = p + bytes.size();
    for (; end - p >= 8; p += 8) {
        quint64 word;
        std::memcpy(&word, p, sizeof word);
        if (word & 0x8080808080808080ULL)
            return false;
    }
    return std::all_of(p, end, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The windows-1252 characters of bytes, written from out on; gives the end of what was written.
QChar *appendCodePage(QChar *out, QByteArrayView bytes)
{
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = (byte & 0xE0) == 0x80 ? QChar(HighBytes[byte - 0x80]) : QChar(byte);
    }
    return out;
}

// What a line of a file that is not UTF-8 as a whole looks like.
enum class LineKind { Ascii, Utf8, CodePage };

LineKind kindOf(QByteArrayView line)
{
    if (isAscii(line))
        return LineKind::Ascii;
    return line.isValidUtf8() ? LineKind::Utf8 : LineKind::CodePage;
}

// Calls take(number, line, ending) for each line of bytes, numbered from 1, ending as the readers
// end them (fieldreader.h): CR LF, CR CR LF, a lone CR or LF, so that the lines counted here are
// theirs. The last line may have no ending.
template <typename Take> void forEachLine(QByteArrayView bytes, Take take)
{
    const qsizetype size = bytes.size();
    int number = 1;
    for (qsizetype pos = 0; pos < size; ++number) {
        qsizetype end = pos;
        while (end < size && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < size && bytes[next++] == '\r') {
            if (next + 1 < size && bytes[next] == '\r' && bytes[next + 1] == '\n')
                ++next;
            if (next < size && bytes[next] == '\n')
                ++next;
        }
        take(number, bytes.sliced(pos, end - pos), bytes.sliced(end, next - end));
        pos = next;
    }
}

// The numbers of the lines of bytes of that kind.
QList<int> linesOfKind(QByteArrayView bytes, LineKind kind)
{
    QList<int> numbers;
    forEachLine(bytes, [&](int number, QByteArrayView line, QByteArrayView) {
        if (kindOf(line) == kind)
            numbers.append(number);
    });
    return numbers;
}

// A text that is not UTF-8 as a whole. When at least as many of its lines are UTF-8 as are not,
// it is a UTF-8 file that another program put windows-1252 bytes into: each line is read on its
// own, UTF-8 where it is valid, windows-1252 where it is not, and the latter are guesses. Otherwise
// it is a windows-1252 file, read as such, and its lines that happen to be valid UTF-8 ("Ã©") are
// the guesses. Only the counts are kept on the way: a windows-1252 file of millions of lines,
// the usual case, lists none.
DecodedText decodeByLine(QByteArrayView bytes)
{
    DecodedText decoded;
    // No byte gives more than one UTF-16 unit (four UTF-8 bytes give two).
    decoded.text.resize(bytes.size());
    QChar *const begin = decoded.text.data();
    QChar *out = begin;
    // Each line is a call of its own: a U+FEFF that starts one is kept as a character, as the
    // reading of a whole UTF-8 file keeps it, not taken for a byte order mark and dropped.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    qsizetype utf8Lines = 0;
    qsizetype codePageLines = 0;
    forEachLine(bytes, [&](int, QByteArrayView line, QByteArrayView ending) {
        switch (kindOf(line)) {
        case LineKind::Utf8:
            out = utf8.appendToBuffer(out, line);
            ++utf8Lines;
            break;
        case LineKind::CodePage:
            ++codePageLines;
            [[fallthrough]];
        case LineKind::Ascii:
            out = appendCodePage(out, line);
            break;
        }
        out = appendCodePage(out, ending);
    });
    decoded.text.truncate(out - begin);
    if (utf8Lines == 0)
        return decoded;
    if (utf8Lines >= codePageLines) {
        decoded.guessedLines = linesOfKind(bytes, LineKind::CodePage);
    } else {
        decoded.text.resize(bytes.size());
        decoded.text.truncate(appendCodePage(decoded.text.data(), bytes) - decoded.text.data());
        decoded.guessedLines = linesOfKind(bytes, LineKind::Utf8);
    }
    return decoded;
}

// The windows-1252 bytes of text, or false when a character has none.
bool toCodePage(const QString &text, QByteArray *bytes)
{
    bytes->resize(text.size());
    char *out = bytes->data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            *out++ = char(u);
            continue;
        }
        const auto found = std::find(std::begin(HighBytes), std::end(HighBytes), u);
        if (found == std::end(HighBytes))
            return false;
        *out++ = char(0x80 + (found - std::begin(HighBytes)));
    }
    return true;
}
// A surrogate without its other half stands for no character: it becomes U+FFFD, as invalid
// UTF-8 does, so that what is read can always be written back.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}
} // namespace

DecodedText decodeDataText(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        const QByteArrayView text = QByteArrayView(bytes).sliced(3);
        if (text.isValidUtf8())
            return {QString::fromUtf8(text), {}};
        return decodeByLine(text);
    }
    // A text editor that saves "Unicode" writes UTF-16 with its byte order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The mark is cut off here: what follows it is all text, a second mark included. An odd
        // byte at the end is a replacement character, not kept for a later call.
        QStringDecoder utf16(
            bytes.startsWith("\xFF\xFE") ? QStringConverter::Utf16LE : QStringConverter::Utf16BE,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return {withoutLoneSurrogates(utf16(QByteArrayView(bytes).sliced(2))), {}};
    }
    if (isAscii(bytes))
        return {QString::fromLatin1(bytes), {}};
    // Checked before decoding: a file that is not UTF-8 is then decoded once, not twice.
    if (bytes.isValidUtf8())
        return {QString::fromUtf8(bytes), {}};
    return decodeByLine(bytes);
}

QString decodeDataFile(const QByteArray &bytes)
{
    return decodeDataText(bytes).text;
}

QByteArray encodeDataFile(const QString &text)
{
    QByteArray bytes;
    // Reading back catches the rare text whose windows-1252 bytes would read as UTF-8 (a literal
    // "Ã©").
    if (toCodePage(text, &bytes) && decodeDataFile(bytes) == text)
        return bytes;
    return text.toUtf8();
}
