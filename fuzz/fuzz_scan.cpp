// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the item reader and the reminder pass. Besides the sanitizers' own checks, every input
// must keep these properties:
//  - the shared tokenizer, run over an exactly sized copy of the text, returns only pieces of the
//    text, in order, always moves forward and gives back the lines it was given;
//  - every list line has one of the pass's forms, with a distance of 0 to 14 days and a name
//    taken whole from the file; no more lines than the file can hold records, and no list
//    keeping more than its bound;
//  - the tooltip and the alerts agree with the lists;
//  - decoding keeps every byte of the file (a file with a byte order mark aside);
//  - the result depends neither on the line ends (CR LF, LF, lone CR) nor on the encoding;
//  - names cut from the input, any character in them, are saved and listed as one line
//    (handmade.h).
#include "check.h"
#include "data/fieldreader.h"
#include "data/textcodec.h"
#include "handmade.h"
#include "scan/scan.h"

#include <cstring>
#include <memory>
#include <QRegularExpression>
#include <utility>

namespace
{
const QString NoAppointment = QStringLiteral("Aucun RDV");
const QString TodayPrefix = QStringLiteral("Aujourd'hui dernier jour pour : ");

bool hasLineEnd(QStringView text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Every line end (CR LF, LF, lone CR) as one LF.
// Every line end as LF: CR LF, CR CR LF and a lone CR each end one line.
QString withLfLineEnds(const QString &text)
{
    QString lf;
    lf.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r') {
            lf.append(text[i]);
            continue;
        }
        lf.append(u'\n');
        if (text.mid(i + 1, 2) == QLatin1String("\r\n"))
            i += 2;
        else if (i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return lf;
}

enum class Reads { Items, Lines, Records };

void checkTokenizer(const QString &decoded, Reads reads)
{
    // An exact copy, so that AddressSanitizer sees any read past the last character.
    const qsizetype size = decoded.size();
    const std::unique_ptr<char16_t[]> buffer(new char16_t[size]);
    std::memcpy(buffer.get(), decoded.utf16(), size * sizeof(char16_t));
    const QStringView text(buffer.get(), size);
    const QChar *const end = text.data() + size;

    FieldReader reader(text);
    const QChar *consumed = text.data();
    QStringList lines;
    for (qsizetype calls = 0; !reader.atEnd(); ++calls) {
        // Each read consumes at least one character.
        FUZZ_CHECK(calls < size);
        QStringView piece;
        const bool item = reads == Reads::Items || (reads == Reads::Records && calls % 4 != 3);
        if (reads == Reads::Lines)
            piece = reader.nextLine();
        else
            piece = item ? reader.nextItem() : reader.restOfLine();
        FUZZ_CHECK(!hasLineEnd(piece));
        if (item)
            FUZZ_CHECK(!piece.contains(u','));
        if (reads == Reads::Lines)
            lines.append(piece.toString());
        else
            FUZZ_CHECK(trimBlanks(piece).size() == piece.size());
        if (!piece.isEmpty()) {
            FUZZ_CHECK(piece.data() >= consumed && piece.data() + piece.size() <= end);
            consumed = piece.data() + piece.size();
        }
    }
    FUZZ_CHECK(reader.nextItem().isEmpty() && reader.restOfLine().isEmpty() &&
               reader.nextLine().isEmpty() && reader.atEnd());
    if (reads == Reads::Lines) {
        const QString joined = lines.join(u'\n');
        const QString normalized = withLfLineEnds(decoded);
        FUZZ_CHECK(normalized == joined || normalized == joined + u'\n');
    }
}

// The name at the end of a list line must be a piece of one line of the file.
void checkName(const QString &name, const QString &text)
{
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!hasLineEnd(name));
    FUZZ_CHECK(trimBlanks(name).size() == name.size());
    FUZZ_CHECK(text.contains(name));
}

// The distance in days that a list line names.
int distanceOf(const QRegularExpressionMatch &match)
{
    bool ok = false;
    const int distance = match.captured(1).toInt(&ok);
    FUZZ_CHECK(ok);
    return distance;
}

void checkResult(const ScanResult &result, const QString &text)
{
    static const auto options = QRegularExpression::DotMatchesEverythingOption;
    static const QRegularExpression soon(
        QStringLiteral("^Dans ([0-9]+) jours, on fetera (?:les -?[0-9]+ ans de |l'anniversaire de )"
                       "(.+)\\z"),
        options);
    static const QRegularExpression todayWithAge(
        QStringLiteral("^C'est l'anniversaire de (.+) pour ses -?[0-9]+ ans\\z"), options);
    static const QRegularExpression todayWithoutAge(
        QStringLiteral("^C'est l'anniversaire (.+) aujourd'hui !\\z"), options);
    static const QRegularExpression ahead(QStringLiteral("^Plus que ([0-9]+) jours pour : (.+)\\z"),
                                          options);

    for (const QString &line : result.List1) {
        const auto match = soon.match(line);
        FUZZ_CHECK(match.hasMatch());
        const int distance = distanceOf(match);
        FUZZ_CHECK(distance >= 1 && distance <= 14);
        checkName(match.captured(2), text);
    }
    for (const QString &line : result.List2) {
        auto match = todayWithAge.match(line);
        if (!match.hasMatch())
            match = todayWithoutAge.match(line);
        FUZZ_CHECK(match.hasMatch());
        checkName(match.captured(1), text);
    }
    QString lastToday;
    QStringList today;
    for (const QString &line : result.List3) {
        if (line.startsWith(TodayPrefix)) {
            checkName(line.mid(TodayPrefix.size()), text);
            lastToday = line;
            today.append(line);
            continue;
        }
        const auto match = ahead.match(line);
        FUZZ_CHECK(match.hasMatch());
        const int distance = distanceOf(match);
        FUZZ_CHECK(distance >= 1 && distance <= 14);
        checkName(match.captured(2), text);
    }
    // A list keeps at most MaxListLines lines; only a full list counts more.
    const std::pair<const QStringList *, qsizetype> lists[] = {
        {&result.List1, result.List1More},
        {&result.List2, result.List2More},
        {&result.List3, result.List3More},
        {&result.appointmentsToday, result.appointmentsTodayMore}};
    for (const auto &[kept, more] : lists) {
        FUZZ_CHECK(kept->size() <= MaxListLines);
        FUZZ_CHECK(more >= 0 && (more == 0 || kept->size() == MaxListLines));
    }
    // A record takes at least seven characters: three one-character values, a name of one
    // and three separators.
    const qsizetype lines = result.List1.size() + result.List2.size() + result.List3.size() +
                            result.List1More + result.List2More + result.List3More;
    FUZZ_CHECK(lines * 7 <= text.size());

    FUZZ_CHECK(result.birthdayToday == !result.List2.isEmpty());
    // Today's appointments and the tooltip agree with the list when it holds every line.
    if (result.List3More == 0) {
        FUZZ_CHECK(result.appointmentToday == !lastToday.isEmpty());
        FUZZ_CHECK(result.appointmentsToday == today);
        if (result.List3.isEmpty())
            FUZZ_CHECK(result.TrayTip == NoAppointment);
        else
            FUZZ_CHECK(result.TrayTip == (lastToday.isEmpty() ? result.List3.last() : lastToday));
    }

    for (const Cell *setting :
         {&result.settings.StartupDelay, &result.settings.ShowAtStartup, &result.settings.Active}) {
        const QString value = setting->toText();
        FUZZ_CHECK(!hasLineEnd(value) && !value.contains(u','));
        FUZZ_CHECK(value != QStringLiteral("[Configuration]") &&
                   value != QStringLiteral("[Date Anniversaire]") &&
                   value != QStringLiteral("[Date RDV]"));
    }
    const int delay = result.settings.startupDelaySeconds();
    FUZZ_CHECK(delay >= 0 && delay <= 59);
}

bool sameCell(const Cell &a, const Cell &b)
{
    return a.isIdentical(b);
}

bool sameResult(const ScanResult &a, const ScanResult &b)
{
    return a.List1 == b.List1 && a.List2 == b.List2 && a.List3 == b.List3 &&
           a.List1More == b.List1More && a.List2More == b.List2More && a.List3More == b.List3More &&
           a.appointmentsTodayMore == b.appointmentsTodayMore && a.TrayTip == b.TrayTip &&
           a.birthdayToday == b.birthdayToday && a.appointmentToday == b.appointmentToday &&
           a.appointmentsToday == b.appointmentsToday &&
           sameCell(a.settings.StartupDelay, b.settings.StartupDelay) &&
           sameCell(a.settings.ShowAtStartup, b.settings.ShowAtStartup) &&
           sameCell(a.settings.Active, b.settings.Active);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No copy: the pass reads libFuzzer's own buffer, which ends exactly at the input's end.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString text = decodeDataFile(bytes);
    // Decoding loses nothing: two bytes a character after a UTF-16 byte order mark; else each
    // line (between CR and LF, which both readings keep as they are) is read as UTF-8 or one
    // character a byte (the code page); the text is always valid UTF-16.
    FUZZ_CHECK(QStringView(text).isValidUtf16());
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        FUZZ_CHECK(text.size() == bytes.size() / 2 - 1 + bytes.size() % 2);
    } else if (!bytes.startsWith("\xEF\xBB\xBF")) {
        qsizetype atByte = 0;
        qsizetype atChar = 0;
        for (;;) {
            qsizetype byteEnd = atByte;
            while (byteEnd < bytes.size() && bytes[byteEnd] != '\r' && bytes[byteEnd] != '\n')
                ++byteEnd;
            qsizetype charEnd = atChar;
            while (charEnd < text.size() && text[charEnd] != u'\r' && text[charEnd] != u'\n')
                ++charEnd;
            const QByteArray lineBytes = bytes.mid(atByte, byteEnd - atByte);
            const QString lineText = text.mid(atChar, charEnd - atChar);
            FUZZ_CHECK(lineText.toUtf8() == lineBytes || lineText.size() == lineBytes.size());
            FUZZ_CHECK((byteEnd == bytes.size()) == (charEnd == text.size()));
            if (byteEnd == bytes.size())
                break;
            FUZZ_CHECK(bytes[byteEnd] == text[charEnd].toLatin1());
            atByte = byteEnd + 1;
            atChar = charEnd + 1;
        }
    }
    for (Reads reads : {Reads::Items, Reads::Lines, Reads::Records})
        checkTokenizer(text, reads);

    // An ordinary day, the turn of the year, and 29 February.
    const QDate dates[] = {QDate(2026, 3, 12), QDate(2026, 12, 28), QDate(2028, 2, 29)};
    for (const QDate &today : dates) {
        const ScanResult result = ScanReminders(bytes, today);
        checkResult(result, text);
        // A leading U+FEFF would be taken for a byte order mark once written as UTF-8.
        if (today == dates[1] && !text.startsWith(QChar(0xFEFF))) {
            FUZZ_CHECK(sameResult(result, ScanReminders(text.toUtf8(), today)));
            FUZZ_CHECK(sameResult(result, ScanReminders(withLfLineEnds(text).toUtf8(), today)));
        }
    }
    checkHandMadeNames(text);
    return 0;
}
