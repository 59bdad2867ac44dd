// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// A day of the year with the year when the card gives one (0 when it does not).
struct VCardDate {
    int day;
    int month;
    int year;

    friend bool operator==(const VCardDate &, const VCardDate &) = default;
};

// What Kelbo takes from one contact card.
struct VCardContact {
    QString name;               // one line, blanks trimmed; empty when the card names nobody
    bool nameShortened = false; // the card's name was longer than MaxNameLength
    std::optional<VCardDate> birthday;
    std::optional<VCardDate> anniversary; // the wedding anniversary
    QString uid;                          // the card's UID, which stays when it is moved or edited

    friend bool operator==(const VCardContact &, const VCardContact &) = default;
};

// Reads the cards of a vCard file (versions 2.1, 3.0 and 4.0): folded lines, quoted-printable
// values with their soft line breaks, the declared charset (UTF-8, else windows-1252, when none is
// declared), escaped characters, CR LF, LF or CR line ends. A file that starts with a byte-order
// mark is UTF-8 or UTF-16 (read as UTF-8 once decoded): its values are read as UTF-8 whatever
// charset they declare, quoted-printable bytes excepted.
// The name is FN, else N as "Given Family". A birthday is BDAY as 1970-03-15 or 19700315, a time or
// zone after it allowed, or without a year as --0315 or --03-15; the year 1604, and the year that
// X-APPLE-OMIT-YEAR names, mean no year. The wedding anniversary is ANNIVERSARY, X-ANNIVERSARY,
// X-EVOLUTION-ANNIVERSARY, X-KADDRESSBOOK-X-ANNIVERSARY, X-MS-ANNIVERSARY, or a grouped
// X-ABDATE whose X-ABLABEL in the same group is Apple's anniversary label. A date that is not a
// real day of the calendar is not read. A card cut off by the end of the file still counts. The
// UID is read too; one longer than MaxUidLength characters is read as none.
QList<VCardContact> readVCards(const QByteArray &bytes);

// Takes a contacts file piece by piece as it is read and keeps only what the card reader needs:
// binary values (PHOTO, LOGO, SOUND, KEY, any value with ENCODING=b or ENCODING=BASE64, and data:
// URIs) are dropped as they arrive, with their folded lines and, after a base64 value, the lines
// without a colon that follow it up to an empty line (vCard 2.1's blocks). A large export with
// photos thus costs what its names and dates cost. Everything else is kept as it is, so that
// readVCards gives the same contacts from what is kept as from the whole file; a UTF-16 file is
// kept as UTF-8 behind a UTF-8 byte-order mark.
// Memory stays within what is kept: a binary value is never held whole, even on one line, and a
// line whose property is not known yet (no colon so far) counts as kept, so that a cap on
// keptSize() stops an endless one.
class VCardFilter
{
public:
    VCardFilter();
    ~VCardFilter();
    VCardFilter(const VCardFilter &) = delete;
    VCardFilter &operator=(const VCardFilter &) = delete;

    // The next bytes of the file, cut anywhere (inside a line, a CR LF or a UTF-16 unit).
    void feed(QByteArrayView chunk);
    // The end of the file.
    void finish();
    // Bytes kept since the start, those still waiting for their line's property included.
    qint64 keptSize() const;
    // What is kept so far and no longer waiting, for readVCards once finish() is called.
    QByteArray takeKept();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Names are cut to this many characters: a longer one is not a name.
constexpr int MaxNameLength = 200;
// A UID longer than this is not one: it is read as none.
constexpr int MaxUidLength = 1000;
