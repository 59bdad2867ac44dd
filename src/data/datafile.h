// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "entrytable.h"
#include "files/privatefile.h"
#include "settings.h"

#include <QByteArray>
#include <QString>

// The file's whole text: header, settings, both tables, CR LF line ends.
QString formatDataFile(const Settings &settings, const EntryTable &birthdays,
                       const EntryTable &appointments);

// What a save writes: the settings and tables as the file can hold them, so that they read back
// as the same records, or why they cannot be written.
//  - Every value loses the blanks at its ends, which the readers drop anyway. Names and texts
//    go through toSingleLine first: a pasted line break can never end a record or a section.
//  - The settings are written as the whole numbers the program takes them for: the delay from 0
//    to 59, each flag 0 or 1.
//  - An empty year is written as 0: both mean that no year was given.
//  - Refused: an empty day, month, name or text (it would end the section), a value that reads
//    as a section marker (it would start another section), a comma or a line break in a day,
//    month or year (it would split the value in two).
struct SaveContents {
    Settings settings;
    EntryTable birthdays;
    EntryTable appointments;
    QString error; // empty when the contents can be written
};
SaveContents prepareForSaving(const Settings &settings, const EntryTable &birthdays,
                              const EntryTable &appointments);

// Writes the data file at path, creating its folder (0700) when missing. The contents are those
// of prepareForSaving; when it refuses them nothing is written. The old file is replaced only
// once the new one is completely written and synced to the disk; on failure it stays as it was.
// A new file is private (0600); a replaced one keeps its mode and group, and its owner when the
// save runs as root.
Outcome<> SaveDataFile(const QString &path, const Settings &settings, const EntryTable &birthdays,
                       const EntryTable &appointments);

// The file's bytes for contents that prepareForSaving accepted.
QByteArray dataFileBytes(const SaveContents &contents);

// What a writer wants done with the data file, given the file as it is now (datastore.h).
struct DataFileChange {
    enum class Kind { Write, Nothing, Refuse };
    Kind kind = Kind::Nothing;
    QByteArray bytes; // what to write
    QString error;    // why the change is refused, in French
};

// The change that writes these tables, or that refuses them when prepareForSaving does.
DataFileChange writingTables(const Settings &settings, const EntryTable &birthdays,
                             const EntryTable &appointments);
