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

struct SaveResult {
    bool ok = false;
    QString error; // why it failed, for the user
};

// Writes the data file at path, creating its folder when missing. The old file is replaced only
// once the new one is completely written; on failure it stays as it was.
SaveResult SaveDataFile(const QString &path, const Settings &settings, const EntryTable &birthdays,
                        const EntryTable &appointments);

struct ReadResult {
    bool ok = false;
    QByteArray bytes;
    QString error;
};

// Reads a whole file (the data file is small; a hostile huge one is bounded by maxBytes).
ReadResult readDataFile(const QString &path, qint64 maxBytes = 64 * 1024 * 1024);

// The configuration window's tables, read line by line.
struct EditorTables {
    EntryTable BirthdayTable;
    EntryTable AppointmentTable;
    bool overflow = false; // the file holds more entries than a table can
};

// Reads both tables from the data file's bytes. A section ends at a record with an empty value
// (its four values are consumed) or at the end of the file; a record cut off by the end is
// dropped. Day, month and year that read as numbers are written with at least two digits.
EditorTables LoadEditorTables(const QByteArray &bytes);

// A record value as the configuration window's loader keeps it: "5" gives "05", "1970" stays,
// text that is not a number passes unchanged.
Cell formatLoadedNumber(QStringView value);
