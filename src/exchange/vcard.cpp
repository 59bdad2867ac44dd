// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcard.h"

#include "data/singleline.h"
#include "vcardscanner.h"

#include <QDate>
#include <QHash>
#include <QStringDecoder>

namespace
{
bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Quoted-printable: =XX is one byte; a "=" not followed by two hex digits stays as it is.
QByteArray decodeQuotedPrintable(QByteArrayView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '=' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 &&
            hexDigit(text[i + 2]) >= 0) {
            bytes.append(char(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2])));
            i += 2;
        } else {
            bytes.append(text[i]);
        }
    }
    return bytes;
}

// The property's value as text: quoted-printable undone, then decoded with the declared charset;
// without one (or with one this system does not know), UTF-8 when the bytes are valid UTF-8,
// windows-1252 otherwise. In a file marked as Unicode by its byte-order mark, a value that is not
// quoted-printable is in that encoding, whatever charset it declares.
QString decodeValue(const VCardProperty &property, bool unicodeFile)
{
    const bool quotedPrintable = property.isQuotedPrintable();
    const QByteArray bytes =
        quotedPrintable ? decodeQuotedPrintable(property.value) : property.value;
    if (unicodeFile && !quotedPrintable && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    if (const auto charset = property.parameter("CHARSET")) {
        QStringDecoder decoder(charset->constData());
        if (decoder.isValid())
            return decoder(bytes);
    }
    if (bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QStringDecoder codePage("windows-1252");
    return codePage(bytes);
}

// Undoes the text escapes \\ \, \; \n and \N; a backslash before anything else stays.
QString unescape(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\\' && i + 1 < text.size()) {
            const QChar next = text[i + 1];
            if (next == u'n' || next == u'N') {
                result.append(u'\n');
                ++i;
                continue;
            }
            if (next == u'\\' || next == u',' || next == u';') {
                result.append(next);
                ++i;
                continue;
            }
        }
        result.append(c);
    }
    return result;
}

// Splits a structured value (N) at the semicolons that are not escaped.
QList<QStringView> components(QStringView text)
{
    QList<QStringView> parts;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\') {
            ++i;
        } else if (text[i] == u';') {
            parts.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    parts.append(text.sliced(start));
    return parts;
}

// A component of N: several values are separated by commas that are not escaped.
QString componentText(QStringView component)
{
    QString joined;
    for (qsizetype i = 0; i < component.size(); ++i) {
        if (component[i] == u'\\' && i + 1 < component.size()) {
            joined.append(component.sliced(i, 2));
            ++i;
        } else {
            joined.append(component[i] == u',' ? QChar(u' ') : component[i]);
        }
    }
    return unescape(joined);
}

// A name as one line without blanks at its ends, cut to MaxNameLength characters (a surrogate
// pair stays whole); shortened says whether it was cut.
struct Name {
    QString text;
    bool shortened = false;
};

Name cleanName(const QString &text)
{
    const QString line = toSingleLine(text).trimmed();
    if (line.size() <= MaxNameLength)
        return {line, false};
    qsizetype length = MaxNameLength;
    if (line.at(length - 1).isHighSurrogate())
        --length;
    return {line.left(length).trimmed(), true};
}

Name nameFromN(const QString &value)
{
    const QList<QStringView> parts = components(value);
    const QString family = parts.size() > 0 ? componentText(parts.at(0)).trimmed() : QString();
    const QString given = parts.size() > 1 ? componentText(parts.at(1)).trimmed() : QString();
    return cleanName(given + u' ' + family);
}

bool allDigits(QStringView text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// The date of a BDAY or anniversary value. Years 1604 (the placeholder of some address books)
// and 0 mean no year, as does omittedYear (the year Apple writes for "no year").
std::optional<VCardDate> parseDate(QStringView value, std::optional<int> omittedYear)
{
    value = value.trimmed();
    qsizetype end = 0;
    while (end < value.size() && (value[end].isDigit() || value[end] == u'-'))
        ++end;
    const QStringView rest = value.sliced(end);
    if (!rest.isEmpty() && rest[0] != u'T' && rest[0] != u't' && rest[0] != u' ' &&
        rest[0] != u'Z' && rest[0] != u'z' && rest[0] != u'+')
        return std::nullopt;
    QStringView date = value.first(end);
    QString digits;
    int year = 0;
    if (date.startsWith(u"--")) {
        date = date.sliced(2);
        if (date.size() == 5 && date[2] == u'-')
            digits = date.first(2).toString().append(date.sliced(3));
        else if (date.size() == 4)
            digits = date.toString();
        if (!allDigits(digits))
            return std::nullopt;
    } else {
        if (date.size() == 10 && date[4] == u'-' && date[7] == u'-')
            digits = date.first(4).toString().append(date.sliced(5, 2)).append(date.sliced(8, 2));
        else if (date.size() == 8)
            digits = date.toString();
        if (!allDigits(digits))
            return std::nullopt;
        year = digits.first(4).toInt();
        digits = digits.sliced(4);
    }
    const int month = digits.first(2).toInt();
    const int day = digits.sliced(2).toInt();
    if (year == 1604 || year == omittedYear)
        year = 0;
    // Without a year, a leap year lets 29 February through.
    if (!QDate(year == 0 ? 2000 : year, month, day).isValid())
        return std::nullopt;
    return VCardDate{day, month, year};
}

std::optional<int> omittedYear(const VCardProperty &property)
{
    const auto marker = property.parameter("X-APPLE-OMIT-YEAR");
    bool ok = false;
    const int year = marker ? marker->trimmed().toInt(&ok) : 0;
    return ok ? std::optional<int>(year) : std::nullopt;
}

bool isAnniversary(QByteArrayView name)
{
    return name == "ANNIVERSARY" || name == "X-ANNIVERSARY" || name == "X-EVOLUTION-ANNIVERSARY" ||
           name == "X-KADDRESSBOOK-X-ANNIVERSARY" || name == "X-MS-ANNIVERSARY";
}

// The properties the card reader takes something from; the filter never drops them.
bool readsProperty(QByteArrayView name)
{
    return name == "BEGIN" || name == "END" || name == "VERSION" || name == "FN" || name == "N" ||
           name == "BDAY" || isAnniversary(name) || name == "X-ABDATE" || name == "X-ABLABEL" ||
           name == "X-ANDROID-CUSTOM" || name == "UID";
}

// Android's own export keeps a contact's events as
// "X-ANDROID-CUSTOM:vnd.android.cursor.item/contact_event;DATE;TYPE;LABEL;…", where TYPE 1 is
// the wedding anniversary and TYPE 3 the birthday.
constexpr QStringView AndroidEvent = u"vnd.android.cursor.item/contact_event";
constexpr QStringView AndroidAnniversary = u"1";
constexpr QStringView AndroidBirthday = u"3";

// Apple labels a grouped X-ABDATE as a wedding anniversary with this X-ABLABEL.
constexpr QStringView AppleAnniversaryLabel = u"_$!<Anniversary>!$_";

// Gathers one card's properties.
class CardBuilder
{
public:
    explicit CardBuilder(bool unicodeFile) : m_unicodeFile(unicodeFile) {}

    void add(const VCardProperty &property)
    {
        const QByteArray &name = property.name;
        if (name == "FN") {
            if (m_formattedName.text.isEmpty())
                m_formattedName = cleanName(unescape(decode(property)));
        } else if (name == "N") {
            if (m_structuredName.text.isEmpty())
                m_structuredName = nameFromN(decode(property));
        } else if (name == "BDAY") {
            if (!m_contact.birthday)
                m_contact.birthday = parseDate(decode(property), omittedYear(property));
        } else if (isAnniversary(name)) {
            if (!m_contact.anniversary)
                m_contact.anniversary = parseDate(decode(property), omittedYear(property));
        } else if (name == "X-ABDATE") {
            // Its label may come before or after it: matched when the card ends.
            if (!property.group.isEmpty())
                m_groupDates.append(
                    {property.group, parseDate(decode(property), omittedYear(property))});
        } else if (name == "X-ABLABEL") {
            if (!property.group.isEmpty() && !m_labels.contains(property.group))
                m_labels.insert(property.group, unescape(decode(property)).trimmed());
        } else if (name == "X-ANDROID-CUSTOM") {
            addAndroidEvent(decode(property));
        } else if (name == "UID") {
            if (m_contact.uid.isEmpty()) {
                const QString uid = unescape(decode(property)).trimmed();
                if (uid.size() <= MaxUidLength)
                    m_contact.uid = uid;
            }
        }
    }

    VCardContact take()
    {
        const Name &name = m_formattedName.text.isEmpty() ? m_structuredName : m_formattedName;
        m_contact.name = name.text;
        m_contact.nameShortened = name.shortened;
        // The standard properties first, wherever they stand in the card.
        if (!m_contact.birthday)
            m_contact.birthday = m_androidBirthday;
        if (!m_contact.anniversary)
            m_contact.anniversary = m_androidAnniversary;
        for (const auto &[group, date] : m_groupDates) {
            if (m_contact.anniversary)
                break;
            if (QStringView(m_labels.value(group))
                    .compare(AppleAnniversaryLabel, Qt::CaseInsensitive) == 0)
                m_contact.anniversary = date;
        }
        return m_contact;
    }

private:
    QString decode(const VCardProperty &property) const
    {
        return decodeValue(property, m_unicodeFile);
    }

    void addAndroidEvent(const QString &value)
    {
        const QList<QStringView> fields = QStringView(value).split(u';');
        if (fields.size() < 3 || fields[0].trimmed() != AndroidEvent)
            return;
        const QStringView type = fields[2].trimmed();
        if (type == AndroidBirthday && !m_androidBirthday)
            m_androidBirthday = parseDate(fields[1], std::nullopt);
        else if (type == AndroidAnniversary && !m_androidAnniversary)
            m_androidAnniversary = parseDate(fields[1], std::nullopt);
    }

    bool m_unicodeFile;
    Name m_formattedName;
    Name m_structuredName;
    QList<std::pair<QByteArray, std::optional<VCardDate>>> m_groupDates;
    QHash<QByteArray, QString> m_labels;
    std::optional<VCardDate> m_androidBirthday;
    std::optional<VCardDate> m_androidAnniversary;
    VCardContact m_contact;
};

// Builds the contacts from the scanner's properties.
class CardReader : public VCardScanner::Listener
{
public:
    bool headRead(const VCardProperty &head, QByteArrayView) override
    {
        return readsProperty(head.name);
    }

    void property(const VCardProperty &property) override
    {
        if (m_card)
            m_card->add(property);
    }

    void cardStarts() override
    {
        if (m_card)
            m_contacts.append(m_card->take());
        m_card.emplace(unicodeFile);
    }

    void cardEnds() override
    {
        if (m_card)
            m_contacts.append(m_card->take());
        m_card.reset();
    }

    QList<VCardContact> finish()
    {
        if (m_card)
            m_contacts.append(m_card->take());
        m_card.reset();
        return std::move(m_contacts);
    }

    bool unicodeFile = false;

private:
    std::optional<CardBuilder> m_card;
    QList<VCardContact> m_contacts;
};

constexpr QByteArrayView Utf8Mark = "\xEF\xBB\xBF";

// Looks at the first bytes of a contacts file for a byte-order mark: a UTF-16 file is turned into
// UTF-8 as it comes, a UTF-8 one only loses its mark, and a file without one passes as it is.
class ByteOrder
{
public:
    bool decided() const { return m_mark != Mark::Unknown; }
    bool hasMark() const { return m_mark == Mark::Utf8 || m_mark == Mark::Utf16; }

    // Hands the text on to out, a function taking a QByteArrayView.
    template <typename Out> void feed(QByteArrayView bytes, Out &&out)
    {
        if (m_mark == Mark::Unknown) {
            const qsizetype take = qMin(bytes.size(), 3 - m_start.size());
            m_start.append(bytes.first(take));
            bytes = bytes.sliced(take);
            if (!decide())
                return;
            const QByteArray start = std::exchange(m_start, QByteArray());
            pass(start, out);
        }
        pass(bytes, out);
    }

    template <typename Out> void finish(Out &&out)
    {
        if (m_mark == Mark::Unknown) {
            m_mark = Mark::None;
            pass(std::exchange(m_start, QByteArray()), out);
        }
        // A high surrogate at the very end has no pair to wait for.
        if (!m_heldSurrogate.isNull())
            out(QString(std::exchange(m_heldSurrogate, QChar())).toUtf8());
    }

private:
    enum class Mark { Unknown, None, Utf8, Utf16 };

    // Whether the first bytes tell the encoding; the mark is then taken from m_start.
    bool decide()
    {
        const QByteArrayView start = m_start;
        if (start.startsWith("\xFF\xFE") || start.startsWith("\xFE\xFF")) {
            m_mark = Mark::Utf16;
            m_decoder = QStringDecoder(start[0] == '\xFF' ? QStringConverter::Utf16LE
                                                          : QStringConverter::Utf16BE);
            m_start.remove(0, 2);
            return true;
        }
        if (start.startsWith(Utf8Mark)) {
            m_mark = Mark::Utf8;
            m_start.remove(0, 3);
            return true;
        }
        if (Utf8Mark.startsWith(start) || QByteArrayView("\xFF\xFE").startsWith(start) ||
            QByteArrayView("\xFE\xFF").startsWith(start))
            return false; // too few bytes yet
        m_mark = Mark::None;
        return true;
    }

    template <typename Out> void pass(QByteArrayView bytes, Out &out)
    {
        if (bytes.isEmpty())
            return;
        if (m_mark != Mark::Utf16) {
            out(bytes);
            return;
        }
        QString text = m_decoder(bytes);
        // A surrogate pair cut between two pieces is encoded once whole.
        if (!m_heldSurrogate.isNull())
            text.prepend(std::exchange(m_heldSurrogate, QChar()));
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            m_heldSurrogate = text.back();
            text.chop(1);
        }
        if (!text.isEmpty())
            out(text.toUtf8());
    }

    Mark m_mark = Mark::Unknown;
    QByteArray m_start;
    QStringDecoder m_decoder;
    QChar m_heldSurrogate;
};

// What the filter takes for a binary value: never a property the card reader takes something
// from.
bool isBase64(const VCardProperty &head)
{
    const auto encoding = head.parameter("ENCODING");
    return (encoding &&
            (equalsIgnoringCase(*encoding, "B") || equalsIgnoringCase(*encoding, "BASE64"))) ||
           head.parameter("BASE64").has_value();
}

bool isBinary(const VCardProperty &head, QByteArrayView valuePrefix)
{
    if (readsProperty(head.name))
        return false;
    const QByteArray &name = head.name;
    return name == "PHOTO" || name == "LOGO" || name == "SOUND" || name == "KEY" ||
           isBase64(head) ||
           (valuePrefix.size() >= 5 && equalsIgnoringCase(valuePrefix.first(5), "data:"));
}

bool canStartByteOrderMark(char c)
{
    return c == '\xEF' || c == '\xFE' || c == '\xFF';
}
} // namespace

QList<VCardContact> readVCards(const QByteArray &bytes)
{
    CardReader reader;
    VCardScanner scanner(reader);
    ByteOrder byteOrder;
    const auto read = [&](QByteArrayView text) {
        reader.unicodeFile = byteOrder.hasMark();
        scanner.feed(text);
    };
    byteOrder.feed(bytes, read);
    byteOrder.finish(read);
    scanner.finish();
    return reader.finish();
}

// Every line's bytes wait until its property is known, then are kept or dropped with it.
struct VCardFilter::State : VCardScanner::Listener {
    // A line not yet known after this many bytes is kept: its bytes are no longer held apart.
    static constexpr qsizetype MaxWaiting = 64 * 1024;

    enum class Fate { Waiting, Keep, Drop };

    void lineStarts() override
    {
        fate = Fate::Waiting;
        waiting.clear();
    }

    void rawBytes(QByteArrayView bytes) override
    {
        switch (fate) {
        case Fate::Keep:
            keep(bytes);
            break;
        case Fate::Drop:
            break;
        case Fate::Waiting:
            waiting.append(bytes);
            if (waiting.size() > MaxWaiting)
                settle(Fate::Keep);
            break;
        }
    }

    bool headRead(const VCardProperty &head, QByteArrayView valuePrefix) override
    {
        const bool binary = isBinary(head, valuePrefix);
        if (fate == Fate::Waiting)
            settle(binary ? Fate::Drop : Fate::Keep);
        inBase64Block = binary && fate == Fate::Drop && isBase64(head);
        return false;
    }

    void lineEnds(bool empty) override
    {
        if (fate != Fate::Waiting)
            return;
        // The line had no colon, so it is nothing to the card reader: after a base64 value, it
        // is one of the value's lines, up to an empty line.
        settle(inBase64Block ? Fate::Drop : Fate::Keep);
        if (empty)
            inBase64Block = false;
    }

    void settle(Fate decided)
    {
        fate = decided;
        if (fate == Fate::Keep) {
            keep(waiting);
        } else {
            dropped = true;
            // A lone CR ending the line kept before would join an LF that starts the next line.
            if (lastKept == '\r')
                keep("\n");
        }
        waiting.clear();
    }

    void keep(QByteArrayView bytes)
    {
        if (bytes.isEmpty())
            return;
        // Once a line is dropped, what comes first must not read as a byte-order mark.
        if (total == 0 && dropped && !byteOrder.hasMark() && canStartByteOrderMark(bytes[0]))
            keep("\n");
        kept.append(bytes);
        total += bytes.size();
        lastKept = bytes.back();
    }

    void markUnicode()
    {
        if (byteOrder.hasMark() && !markKept) {
            markKept = true;
            keep(Utf8Mark);
        }
    }

    ByteOrder byteOrder;
    VCardScanner scanner{*this};
    Fate fate = Fate::Keep;
    QByteArray waiting;
    QByteArray kept;
    qint64 total = 0;
    char lastKept = 0;
    bool dropped = false;
    bool inBase64Block = false;
    bool markKept = false;
};

VCardFilter::VCardFilter() : m_state(std::make_unique<State>()) {}

VCardFilter::~VCardFilter() = default;

void VCardFilter::feed(QByteArrayView chunk)
{
    m_state->byteOrder.feed(chunk, [this](QByteArrayView text) {
        m_state->markUnicode();
        m_state->scanner.feed(text);
    });
    if (m_state->byteOrder.decided())
        m_state->markUnicode();
}

void VCardFilter::finish()
{
    m_state->byteOrder.finish([this](QByteArrayView text) {
        m_state->markUnicode();
        m_state->scanner.feed(text);
    });
    m_state->markUnicode();
    m_state->scanner.finish();
}

qint64 VCardFilter::keptSize() const
{
    return m_state->total + m_state->waiting.size() + m_state->scanner.pendingSize();
}

QByteArray VCardFilter::takeKept()
{
    return std::exchange(m_state->kept, QByteArray());
}
