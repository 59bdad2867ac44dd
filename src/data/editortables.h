// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cell.h"
#include "entrytable.h"
#include "parser.h"
#include "settings.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

// The configuration window's tables.
struct EditorTables {
    EntryTable BirthdayTable;
    EntryTable AppointmentTable;
    // The file's "[Configuration]" section over the first run's settings.
    Settings settings = Settings::defaults();
    // What the reading could not take.
    ReadingGaps gaps;
    // Why writing these tables back would lose part of the file, or None: more entries than a
    // table can take, an entry that could not be written back (a name made only of control
    // characters), or lines the reading could not take. A writer then refuses to save; reason
    // says what would be lost, in one French sentence.
    enum class Loss { None, TableFull, Unwritable, UnreadLines };
    Loss loss = Loss::None;
    QString reason;

    bool saveRefused() const { return loss != Loss::None; }
};

// Reads both tables from the data file's bytes by the same reading as the reminder pass
// (parser.h), so they hold every record the pass sees. Day, month and year that read as numbers
// are written with at least two digits.
EditorTables LoadEditorTables(const QByteArray &bytes);

// A record value as the configuration window's loader keeps it: "5" gives "05", "1970" stays,
// text that is not a number passes unchanged.
Cell formatLoadedNumber(QStringView value);
