// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>

// One property line of a card: GROUP.NAME;PARAM=VALUE;...:value.
struct VCardProperty {
    QByteArray group; // upper case, empty when there is none
    QByteArray name;  // upper case, without its group
    QList<QByteArray> parameters;
    QByteArray value; // as written: folded lines and soft line breaks joined, nothing decoded

    // The value of parameter key (NAME=VALUE), or a bare parameter equal to key (vCard 2.1's
    // "QUOTED-PRINTABLE"): the first found, unquoted.
    std::optional<QByteArray> parameter(QByteArrayView key) const;
    bool isQuotedPrintable() const;
};

// Cuts the bytes of a contacts file, given piece by piece, into property lines the way the card
// reader understands them, keeping in memory only what its listener asks for:
//  - a line ends at CR LF, LF or a lone CR;
//  - a line that starts with a blank or a tab goes on with the line before (folding); vCard 2.1
//    keeps that blank, later versions drop it;
//  - a quoted-printable value whose line ends with "=" goes on with the next line (a soft line
//    break), unless that line begins or ends a card;
//  - the name and parameters end at the first colon outside double quotes; a line without one is
//    no property.
// The listener sees every byte of the input once, in order, as part of exactly one such line.
class VCardScanner
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        // A new line starts; the bytes that follow belong to it until lineEnds().
        virtual void lineStarts() {}
        // The next bytes of the current line, as they are in the input (line ends included).
        virtual void rawBytes(QByteArrayView bytes) { Q_UNUSED(bytes); }
        // The line's name and parameters are known, with the first bytes of its value
        // (valuePrefix: ValuePrefixSize bytes, fewer when the value is shorter). Returns whether
        // property() should receive the whole value.
        virtual bool headRead(const VCardProperty &head, QByteArrayView valuePrefix) = 0;
        // A property asked for by headRead, whole, inside a card.
        virtual void property(const VCardProperty &property) { Q_UNUSED(property); }
        virtual void cardStarts() {}
        virtual void cardEnds() {}
        // The current line is over; empty is true for a line without a single byte before its
        // line end.
        virtual void lineEnds(bool empty) { Q_UNUSED(empty); }
    };

    static constexpr qsizetype ValuePrefixSize = 5;

    explicit VCardScanner(Listener &listener) : m_listener(listener) {}

    void feed(QByteArrayView bytes);
    void finish();

    // Bytes read ahead to know whether a line begins a card: they belong to no line yet.
    qsizetype pendingSize() const { return m_lookahead.size(); }

private:
    enum class At { LineStart, InLine, AfterCr, Lookahead };

    void atLineStart(char c);
    void lineBytes(QByteArrayView bytes);
    void lineEnd(char c);
    void startLine();
    void endLine();
    void content(QByteArrayView bytes);
    void valueContent(QByteArrayView bytes);
    void headComplete();
    void decide();
    bool joinsNextLine() const;
    void lookahead(char c);
    void resolveLookahead(bool lineComplete);

    Listener &m_listener;
    At m_at = At::LineStart;
    bool m_inLine = false;
    bool m_keepBlank = false;
    qint64 m_contentBytes = 0;

    // The part before the colon.
    bool m_headDone = false;
    bool m_quoted = false;
    QByteArray m_head;

    // The value.
    VCardProperty m_property;
    bool m_quotedPrintable = false;
    bool m_decided = false;
    bool m_wanted = false;
    qsizetype m_trailingEquals = 0; // "=" at the end of the line so far

    // A line read ahead: does it begin or end a card?
    QByteArray m_lookahead;
    QByteArray m_lookaheadCore; // without blanks around, cut once it cannot match
    bool m_lookaheadTrailing = false;
    bool m_lookaheadFailed = false;

    bool m_inCard = false;
    bool m_version21 = false;
};
