// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "entrytable.h"
#include "state.h"

#include <QByteArray>
#include <QString>

// Kelbo's folder under the user's configuration location ($XDG_CONFIG_HOME/kelbo).
QString kelboFolder();
// The data file "Kelbconf.ini" in Kelbo's folder, found whatever the case of its name; the path
// it would have when it does not exist yet.
QString dataFilePath();
// The sound switch "Kelsnd.wav" beside the data file, found the same way.
QString soundSwitchPath();
// The existing file of that name in folder, whatever its case, or folder/name.
QString findFileIgnoringCase(const QString &folder, const QString &name);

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

struct SaveResult {
    bool ok = false;
    QString error; // why it failed, in French, for the user
};

// Writes the data file at path, creating its folder (0700) when missing. The contents are those
// of prepareForSaving; when it refuses them nothing is written. The old file is replaced only
// once the new one is completely written and synced to the disk; on failure it stays as it was.
// A new file is private (0600); a replaced one keeps its mode and group, and its owner when the
// save runs as root.
SaveResult SaveDataFile(const QString &path, const Settings &settings, const EntryTable &birthdays,
                        const EntryTable &appointments);

// Writes bytes as a new private file (0600) at path, in a folder created 0700 when missing, the
// same careful way as SaveDataFile.
SaveResult writePrivateFile(const QString &path, const QByteArray &bytes);

// Turns the birthday tune on for a new user: copies the clip at clipPath (a resource) to the
// sound switch path, private, unless a switch file is already there.
SaveResult installSoundSwitch(const QString &clipPath);

struct ReadResult {
    bool ok = false;
    QByteArray bytes;
    QString error; // why it failed, in French
};

// Reads a whole regular file, symbolic links followed. A FIFO, a device or a folder is refused
// without blocking; so is a file that holds more than maxBytes, counted on what is read.
ReadResult readDataFile(const QString &path, qint64 maxBytes = 64 * 1024 * 1024);

// The configuration window's tables.
struct EditorTables {
    EntryTable BirthdayTable;
    EntryTable AppointmentTable;
    // The tables cannot hold the file as it is: more entries than a table can take, or an entry
    // that could not be written back (a name made only of control characters). Saving them
    // would lose something, so the window refuses to save; reason says why, in French.
    bool overflow = false;
    QString reason;
};

// Reads both tables from the data file's bytes by the same reading as the reminder pass
// (parser.h), so they hold every record the pass sees. Day, month and year that read as numbers
// are written with at least two digits.
EditorTables LoadEditorTables(const QByteArray &bytes);

// A record value as the configuration window's loader keeps it: "5" gives "05", "1970" stays,
// text that is not a number passes unchanged.
Cell formatLoadedNumber(QStringView value);
