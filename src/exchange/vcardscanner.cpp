// SPDX-License-Identifier: GPL-3.0-or-later
#include "vcardscanner.h"

#include <cstring>
#include <utility>

namespace
{
bool equalsIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The blanks QByteArray::trimmed() takes away.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr QByteArrayView CardBegins = "BEGIN:VCARD";
constexpr QByteArrayView CardEnds = "END:VCARD";

// True when text is a case-insensitive prefix of BEGIN:VCARD or of END:VCARD, empty text included:
// "EN" is, "ENX" is not. The lookahead uses it to stop waiting as soon as a line cannot become a
// boundary.
bool beginsCardBoundary(QByteArrayView text)
{
    return (text.size() <= CardBegins.size() &&
            equalsIgnoringCase(text, CardBegins.first(text.size()))) ||
           (text.size() <= CardEnds.size() &&
            equalsIgnoringCase(text, CardEnds.first(text.size())));
}

// The name and parameters, split at the semicolons outside double quotes.
VCardProperty parseHead(QByteArrayView head)
{
    VCardProperty property;
    bool quoted = false;
    qsizetype partStart = 0;
    QList<QByteArray> parts;
    // The loop runs one step past the end, so the last part is appended there; a ';' inside double
    // quotes does not split, and the quotes stay in the part.
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i == head.size() || (head[i] == ';' && !quoted)) {
            parts.append(head.sliced(partStart, i - partStart).trimmed().toByteArray());
            partStart = i + 1;
        }
    }
    // parts always holds at least the part appended at the end. The name is uppercased before the
    // split, so "item1.X-ABLABEL" gives the group "ITEM1" and the name "X-ABLABEL".
    property.name = parts.takeFirst().toUpper();
    if (const qsizetype dot = property.name.lastIndexOf('.'); dot >= 0) {
        property.group = property.name.first(dot);
        property.name = property.name.mid(dot + 1);
    }
    // Parameters are trimmed but keep the case they were written in.
    property.parameters = parts;
    return property;
}

bool isStructural(QByteArrayView name)
{
    // These lines are kept whatever the listener says, so that endLine sees the values of BEGIN,
    // END and VERSION.
    return name == "BEGIN" || name == "END" || name == "VERSION";
}
} // namespace

std::optional<QByteArray> VCardProperty::parameter(QByteArrayView key) const
{
    // The first parameter matching key wins, the key compared without regard to case. A bare
    // parameter such as vCard 2.1's QUOTED-PRINTABLE matches only when it is the key itself, and
    // it is returned as it stands.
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
        // One pair of surrounding double quotes is taken away, and the value keeps its case.
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return std::nullopt;
}

bool VCardProperty::isQuotedPrintable() const
{
    const auto encoding = parameter("ENCODING");
    // Covers both ENCODING=QUOTED-PRINTABLE and vCard 2.1's bare QUOTED-PRINTABLE parameter.
    return (encoding && equalsIgnoringCase(*encoding, "QUOTED-PRINTABLE")) ||
           parameter("QUOTED-PRINTABLE").has_value();
}

void VCardScanner::feed(QByteArrayView bytes)
{
    const char *data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype at = 0;
    // Where the next CR and LF are, found once for each: a file with only one kind of line end
    // is not searched again for the other at every line.
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    const auto next = [&](char wanted, qsizetype &found) {
        // found is stale when it is behind at, or -1 on the first call. When there is no hit it
        // becomes size, so the rest of this chunk is not searched again for that byte.
        if (found < at) {
            const void *hit = std::memchr(data + at, wanted, size_t(size - at));
            found = hit ? static_cast<const char *>(hit) - data : size;
        }
        return found;
    };
    while (at < size) {
        const char c = data[at];
        switch (m_at) {
        // A CR then LF is one line end: the LF only goes on as a raw byte. Any other byte is not
        // consumed and is handled as the start of the next line.
        case At::AfterCr:
            m_at = At::LineStart;
            if (c == '\n') {
                m_listener.rawBytes(bytes.sliced(at, 1));
                ++at;
            }
            break;
        case At::LineStart:
            ++at;
            atLineStart(c);
            break;
        case At::Lookahead:
            ++at;
            lookahead(c);
            break;
        case At::InLine: {
            // Everything up to the next CR or LF goes in one slice; when there is neither, the
            // rest of the chunk is content and the line stays open for the next chunk.
            const qsizetype end = qMin(next('\r', nextCr), next('\n', nextLf));
            if (end > at) {
                lineBytes(bytes.sliced(at, end - at));
                at = end;
            }
            if (at < size) {
                lineEnd(data[at]);
                ++at;
            }
            break;
        }
        }
    }
}

void VCardScanner::finish()
{
    // A line still in the lookahead at the end of the file is treated as complete; endLine then
    // closes the last line, so a card cut off by the end still passes on its property.
    if (m_at == At::Lookahead)
        resolveLookahead(true);
    endLine();
    m_at = At::LineStart;
}

void VCardScanner::atLineStart(char c)
{
    const QByteArrayView byte(&c, 1);
    // m_inLine is false before the first line, so a blank at the very start of the file is content
    // and not a fold.
    if (m_inLine && (c == ' ' || c == '\t')) {
        // A folded line: its first blank is the fold, kept by vCard 2.1 only.
        ++m_contentBytes;
        if (m_keepBlank)
            content(byte);
        m_listener.rawBytes(byte);
        m_at = At::InLine;
        return;
    }
    // After a soft line break the next line's bytes wait in the lookahead until it is known
    // whether that line is a card boundary.
    if (m_inLine && joinsNextLine()) {
        m_lookahead.clear();
        m_lookaheadCore.clear();
        m_lookaheadTrailing = false;
        m_lookaheadFailed = false;
        m_at = At::Lookahead;
        lookahead(c);
        return;
    }
    endLine();
    startLine();
    m_at = At::InLine;
    // A line end right at the start still opens and closes a line, which lineEnds then reports as
    // empty.
    if (c == '\r' || c == '\n')
        lineEnd(c);
    else
        lineBytes(byte);
}

void VCardScanner::lineBytes(QByteArrayView bytes)
{
    m_contentBytes += bytes.size();
    content(bytes);
    m_listener.rawBytes(bytes);
}

void VCardScanner::lineEnd(char c)
{
    m_listener.rawBytes(QByteArrayView(&c, 1));
    // After a CR, an LF that follows, even in the next chunk, belongs to the same line end.
    m_at = c == '\r' ? At::AfterCr : At::LineStart;
}

void VCardScanner::startLine()
{
    m_inLine = true;
    m_keepBlank = m_inCard && m_version21;
    m_contentBytes = 0;
    m_headDone = false;
    m_quoted = false;
    m_head.clear();
    m_property = VCardProperty();
    m_quotedPrintable = false;
    m_decided = false;
    m_wanted = false;
    m_trailingEquals = 0;
    m_listener.lineStarts();
}

void VCardScanner::endLine()
{
    if (!m_inLine)
        return;
    // A value shorter than ValuePrefixSize never reached decide() in valueContent, so the listener
    // is asked here. A line with no colon never finishes its head and passes on no property.
    if (m_headDone && !m_decided)
        decide();
    if (m_headDone) {
        const QByteArray &name = m_property.name;
        // BEGIN and END count only with the value VCARD, compared trimmed and without regard to
        // case. Both reset m_version21, so a 2.1 card's folding rule does not carry into the next
        // card.
        const bool card = equalsIgnoringCase(m_property.value.trimmed(), "VCARD");
        if (name == "BEGIN" && card) {
            m_inCard = true;
            m_version21 = false;
            m_listener.cardStarts();
        } else if (name == "END" && card) {
            m_inCard = false;
            m_version21 = false;
            m_listener.cardEnds();
        } else if (m_inCard) {
            if (name == "VERSION")
                m_version21 = m_property.value.trimmed() == "2.1";
            // Lines outside a card are never passed on as properties, wanted or not.
            if (m_wanted)
                m_listener.property(m_property);
        }
    }
    m_listener.lineEnds(m_contentBytes == 0);
    m_inLine = false;
    m_head.clear();
    m_property = VCardProperty();
}

void VCardScanner::content(QByteArrayView bytes)
{
    if (!m_headDone) {
        // m_quoted lasts across calls, so a colon inside a quoted parameter value does not end the
        // head even when the chunk is cut between the quotes.
        qsizetype colon = 0;
        for (; colon < bytes.size(); ++colon) {
            const char c = bytes[colon];
            if (c == '"')
                m_quoted = !m_quoted;
            else if (c == ':' && !m_quoted)
                break;
        }
        m_head.append(bytes.first(colon));
        // No colon yet: the head keeps growing in m_head until a later piece brings one.
        if (colon == bytes.size())
            return;
        headComplete();
        bytes = bytes.sliced(colon + 1);
    }
    valueContent(bytes);
}

void VCardScanner::headComplete()
{
    m_property = parseHead(m_head);
    m_head.clear();
    m_headDone = true;
    m_quotedPrintable = m_property.isQuotedPrintable();
}

void VCardScanner::valueContent(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    qsizetype run = 0;
    while (run < bytes.size() && bytes[bytes.size() - 1 - run] == '=')
        ++run;
    // The run of '=' at the end of all value bytes seen so far; a piece made only of '=' extends
    // the previous run, so "ab=" then "=" give 2.
    m_trailingEquals = run == bytes.size() ? m_trailingEquals + run : run;
    if (!m_decided) {
        // At most ValuePrefixSize bytes are gathered before the listener decides; an unwanted
        // value is never held beyond this prefix.
        const qsizetype take = qMin(bytes.size(), ValuePrefixSize - m_property.value.size());
        m_property.value.append(bytes.first(take));
        bytes = bytes.sliced(take);
        if (m_property.value.size() < ValuePrefixSize)
            return;
        decide();
    }
    if (m_wanted)
        m_property.value.append(bytes);
}

void VCardScanner::decide()
{
    m_decided = true;
    // headRead sees the name, the parameters and the value prefix; when the value is refused, the
    // prefix is dropped at once.
    m_wanted = m_listener.headRead(m_property, m_property.value) || isStructural(m_property.name);
    if (!m_wanted)
        m_property.value.clear();
}

bool VCardScanner::joinsNextLine() const
{
    // A soft line break needs a quoted-printable property whose value so far ends in '='.
    return m_headDone && m_quotedPrintable && m_trailingEquals > 0;
}

// The line after a soft line break goes on with the value, unless it begins or ends a card:
// its bytes wait here until that is known.
void VCardScanner::lookahead(char c)
{
    if (c == '\r' || c == '\n') {
        resolveLookahead(true);
        lineEnd(c);
        return;
    }
    m_lookahead.append(c);
    // Blanks before the first non-blank are buffered but stay out of the core; a non-blank after
    // trailing blanks fails the line, as in "END:VCARD x". Each new non-blank is checked against
    // the two prefixes, so the wait stops at the first byte that rules out a boundary.
    if (isSpace(c)) {
        if (!m_lookaheadCore.isEmpty())
            m_lookaheadTrailing = true;
    } else if (m_lookaheadTrailing) {
        m_lookaheadFailed = true;
    } else {
        m_lookaheadCore.append(c);
        m_lookaheadFailed = !beginsCardBoundary(m_lookaheadCore);
    }
    if (m_lookaheadFailed)
        resolveLookahead(false);
}

void VCardScanner::resolveLookahead(bool lineComplete)
{
    // A boundary needs the whole line, with a core equal to BEGIN:VCARD or END:VCARD. The line
    // before it then ends there, and the buffered bytes open a new line.
    const bool boundary = lineComplete && !m_lookaheadFailed &&
                          (equalsIgnoringCase(m_lookaheadCore, CardBegins) ||
                           equalsIgnoringCase(m_lookaheadCore, CardEnds));
    const QByteArray bytes = std::exchange(m_lookahead, QByteArray());
    m_lookaheadCore.clear();
    if (boundary) {
        endLine();
        startLine();
    } else {
        // A soft line break: its "=" goes.
        --m_trailingEquals;
        // The '=' is in the value only while it is a prefix or a wanted value; of "A==" only the
        // last '=' goes.
        if (!m_decided || m_wanted)
            m_property.value.chop(1);
    }
    m_at = At::InLine;
    // The buffer is empty when a line end came first, and then no content is added.
    if (!bytes.isEmpty())
        lineBytes(bytes);
}
