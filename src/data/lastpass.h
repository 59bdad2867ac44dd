// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/privatefile.h"

#include <QDate>
#include <QString>

// The day of the last reminder pass, kept from one run to the next so that a pass can tell what
// fell on the days no pass saw. It lives apart from the data file, in a small private file of
// its own under the user's state location: $XDG_STATE_HOME/kelbo/last-pass, by default
// ~/.local/state/kelbo/last-pass. The file holds the day as 2026-03-12 and a line end.

// The file's path. An XDG_STATE_HOME that is empty or not absolute is ignored, as the XDG base
// directory rules ask.
QString lastPassPath();

// Where the day goes when the state folder cannot take it (a folder Kelbo may not write or make,
// a read-only file, a folder in the file's place): a private folder of Kelbo's in the user's
// cache location, $XDG_CACHE_HOME/kelbo/last-pass, by default ~/.cache/kelbo/last-pass. An
// XDG_CACHE_HOME that is empty or not absolute is ignored.
QString lastPassFallbackPath();

// The day the file at path holds; an invalid date when there is no file or it holds no day.
QDate readLastPass(const QString &path);

// Records day at path by the checked writer (writePrivateFile): the new file replaces the old one
// whole, so that neither a failure nor another Kelbo writing at the same moment ever leaves half a
// file, and it is private (0600) in a private folder. New files that a killed write left beside it
// are removed.
Outcome<> recordLastPass(const QString &path, const QDate &day);
