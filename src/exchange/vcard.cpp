// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcard.h"

#include "data/singleline.h"

#include <QByteArrayView>
#include <QDate>
#include <QStringDecoder>

namespace
{
// Cuts the bytes into physical lines; a line ends at CR LF, LF or a lone CR.
class LineSplitter
{
public:
    explicit LineSplitter(QByteArrayView bytes) : m_bytes(bytes) {}

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    QByteArrayView peek() const
    {
        qsizetype end = m_pos;
        while (end < m_bytes.size() && m_bytes[end] != '\n' && m_bytes[end] != '\r')
            ++end;
        return m_bytes.sliced(m_pos, end - m_pos);
    }

    QByteArrayView next()
    {
        const QByteArrayView line = peek();
        m_pos += line.size();
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\r') {
            ++m_pos;
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == '\n')
                ++m_pos;
        } else if (m_pos < m_bytes.size()) {
            ++m_pos; // the LF
        }
        return line;
    }

private:
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};

bool startsWithBlank(QByteArrayView line)
{
    return !line.isEmpty() && (line[0] == ' ' || line[0] == '\t');
}

bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One property line: GROUP.NAME;PARAM=VALUE;...:value.
struct Property {
    QByteArray name; // upper case, without its group
    QList<QByteArray> parameters;
    QByteArray value;

    // The value of parameter key (NAME=VALUE), or a bare parameter equal to key (vCard 2.1's
    // "QUOTED-PRINTABLE"): the first found, unquoted.
    std::optional<QByteArray> parameter(QByteArrayView key) const
    {
        for (const QByteArray &p : parameters) {
            const qsizetype equals = p.indexOf('=');
            if (equals < 0) {
                if (equalsIgnoringCase(p, key))
                    return p;
                continue;
            }
            if (!equalsIgnoringCase(QByteArrayView(p).first(equals), key))
                continue;
            QByteArray value = p.mid(equals + 1);
            if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
                value = value.mid(1, value.size() - 2);
            return value;
        }
        return std::nullopt;
    }

    bool isQuotedPrintable() const
    {
        const auto encoding = parameter("ENCODING");
        return (encoding && equalsIgnoringCase(*encoding, "QUOTED-PRINTABLE")) ||
               parameter("QUOTED-PRINTABLE").has_value();
    }
};

// The part of a line before its first colon outside double quotes: the name and parameters.
qsizetype valueStart(QByteArrayView line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted)
            return i;
    }
    return -1;
}

std::optional<Property> parseProperty(const QByteArray &line)
{
    const qsizetype colon = valueStart(line);
    if (colon < 0)
        return std::nullopt;
    Property property;
    const QByteArrayView head = QByteArrayView(line).first(colon);
    bool quoted = false;
    qsizetype partStart = 0;
    QList<QByteArray> parts;
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.append(head.sliced(partStart, i - partStart).trimmed().toByteArray());
            partStart = i + 1;
        }
    }
    property.name = parts.takeFirst().toUpper();
    if (const qsizetype dot = property.name.lastIndexOf('.'); dot >= 0)
        property.name = property.name.mid(dot + 1);
    property.parameters = parts;
    property.value = line.mid(colon + 1);
    return property;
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
// windows-1252 otherwise.
QString decodeValue(const Property &property)
{
    const QByteArray bytes =
        property.isQuotedPrintable() ? decodeQuotedPrintable(property.value) : property.value;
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

QString cleanName(const QString &text)
{
    return toSingleLine(text).trimmed().left(MaxNameLength).trimmed();
}

QString nameFromN(const QString &value)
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

// The date of a BDAY or ANNIVERSARY value. Years 1604 (the placeholder of some address books)
// and 0 mean no year, as does omitYear.
std::optional<VCardDate> parseDate(QStringView value, bool omitYear)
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
    if (year == 1604 || omitYear)
        year = 0;
    // Without a year, a leap year lets 29 February through.
    if (!QDate(year == 0 ? 2000 : year, month, day).isValid())
        return std::nullopt;
    return VCardDate{day, month, year};
}

// Gathers one card's properties.
class CardBuilder
{
public:
    void add(const Property &property)
    {
        if (property.name == "VERSION") {
            m_version = property.value.trimmed();
        } else if (property.name == "FN") {
            if (m_formattedName.isEmpty())
                m_formattedName = cleanName(unescape(decodeValue(property)));
        } else if (property.name == "N") {
            if (m_structuredName.isEmpty())
                m_structuredName = nameFromN(decodeValue(property));
        } else if (property.name == "BDAY") {
            if (!m_contact.birthday)
                m_contact.birthday = parseDate(decodeValue(property),
                                               property.parameter("X-APPLE-OMIT-YEAR").has_value());
        } else if (property.name == "ANNIVERSARY" || property.name == "X-ANNIVERSARY") {
            if (!m_contact.anniversary)
                m_contact.anniversary = parseDate(decodeValue(property), false);
        }
    }

    // vCard 2.1 unfolds by removing the line break alone; later versions remove the blank too.
    bool keepsFoldingBlank() const { return m_version == "2.1"; }

    VCardContact take()
    {
        m_contact.name = m_formattedName.isEmpty() ? m_structuredName : m_formattedName;
        return m_contact;
    }

private:
    QByteArray m_version;
    QString m_formattedName;
    QString m_structuredName;
    VCardContact m_contact;
};

bool isCardBoundary(QByteArrayView line)
{
    return equalsIgnoringCase(line.trimmed(), "END:VCARD") ||
           equalsIgnoringCase(line.trimmed(), "BEGIN:VCARD");
}
} // namespace

QList<VCardContact> readVCards(const QByteArray &bytes)
{
    QList<VCardContact> contacts;
    std::optional<CardBuilder> card;
    LineSplitter lines(bytes);
    while (!lines.atEnd()) {
        QByteArray line = lines.next().toByteArray();
        const bool keepBlank = card && card->keepsFoldingBlank();
        const auto unfold = [&] {
            while (!lines.atEnd() && startsWithBlank(lines.peek())) {
                const QByteArrayView more = lines.next();
                line.append(keepBlank ? more : more.sliced(1));
            }
        };
        unfold();
        std::optional<Property> property = parseProperty(line);
        if (!property)
            continue;
        // Quoted-printable breaks long values with a "=" at the end of the line (a soft line
        // break); the next line goes on with the value, without any blank in front.
        if (property->isQuotedPrintable() && line.endsWith('=')) {
            while (line.endsWith('=') && !lines.atEnd() && !isCardBoundary(lines.peek())) {
                line.chop(1);
                line.append(lines.next());
                unfold();
            }
            property = parseProperty(line);
        }
        if (property->name == "BEGIN" && equalsIgnoringCase(property->value.trimmed(), "VCARD")) {
            if (card)
                contacts.append(card->take());
            card.emplace();
        } else if (property->name == "END" &&
                   equalsIgnoringCase(property->value.trimmed(), "VCARD")) {
            if (card)
                contacts.append(card->take());
            card.reset();
        } else if (card) {
            card->add(*property);
        }
    }
    if (card)
        contacts.append(card->take());
    return contacts;
}
