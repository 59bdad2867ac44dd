// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/privatefile.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QString>

// The advance notices already told (scan/advance.h), kept from one run to the next so that each
// date is told once for each lead, whatever the number of passes and starts on the day of its
// notice. It lives apart from the data file, beside the day of the last pass (lastpass.h):
// $XDG_STATE_HOME/kelbo/advance-told, by default ~/.local/state/kelbo/advance-told. The file holds
// one line per notice told, the date and the lead: "2026-03-15 7".

// A date told lead days before it.
struct AdvanceTold {
    QDate date;
    int lead = 0;

    friend bool operator==(const AdvanceTold &, const AdvanceTold &) = default;
    friend size_t qHash(const AdvanceTold &told, size_t seed = 0)
    {
        return qHashMulti(seed, told.date, told.lead);
    }
};

// The file's path, beside the day of the last pass; and where it goes when the state folder
// cannot take it, beside the last pass's fallback in the cache location.
QString advanceToldPath();
QString advanceToldFallbackPath();

// The notices the file at path holds; none when there is no file or it cannot be read. Lines that
// do not name a date and a lead are skipped.
QSet<AdvanceTold> readAdvanceTold(const QString &path);

// Adds told to what the file at path holds and writes it again by the checked writer
// (writePrivateFile), private (0600) in a private folder, keeping only the dates from today on:
// those before have nothing left to tell. Another Kelbo that writes at the same moment may lose
// its own line, which then costs its notice being told twice, never lost.
Outcome<> recordAdvanceTold(const QString &path, const QSet<AdvanceTold> &told, const QDate &today);
