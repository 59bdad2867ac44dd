// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QByteArray>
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
    QString name; // one line, blanks trimmed; empty when the card names nobody
    std::optional<VCardDate> birthday;
    std::optional<VCardDate> anniversary; // the wedding anniversary

    friend bool operator==(const VCardContact &, const VCardContact &) = default;
};

// Reads the cards of a vCard file (versions 2.1, 3.0 and 4.0): folded lines, quoted-printable
// values with their soft line breaks, the declared charset (UTF-8, else windows-1252, when none is
// declared), escaped characters, CR LF or LF line ends. The name is FN, else N as "Given Family".
// A birthday is BDAY as 1970-03-15 or 19700315, a time or zone after it allowed, or without a
// year as --0315 or --03-15; the year 1604 and X-APPLE-OMIT-YEAR mean no year. A date that is not
// a real day of the calendar is not read. A card cut off by the end of the file still counts.
QList<VCardContact> readVCards(const QByteArray &bytes);

// Names are cut to this many characters: a longer one is not a name.
constexpr int MaxNameLength = 200;
