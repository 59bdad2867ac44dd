// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datafile.h"
#include "editortables.h"
#include "files/dataaccess.h"
#include "files/privatefile.h"

#include <functional>
#include <optional>
#include <QByteArray>
#include <QString>

// The one door to the data file. Every reader and writer of the file goes through a DataStore
// handed the file's path once: the windows, --import, a vCard drop, --sync in and out,
// --export-ics, --list, --json, --waybar, the file watch. It reads the file (its bytes, and through
// the readers of parser.h what the reading could not take: unread lines, entries past a table's
// capacity, text decoded by guess), tells a file that never existed from one that has just gone,
// writes it under the writers' lock (compare, then ask or retry), and cleans away what its own
// killed writes left behind, and nothing else.
//
// What may be written follows one rule: a writer never replaces a file whose reading is
// incomplete (the lines it cannot read, the entries past capacity would be lost), and a
// read-modify-write never writes over a file whose tables it could not write back whole.

// One look at the data file.
struct DataReading {
    enum class State {
        Read,    // bytes hold the file
        Missing, // there is no file, and none was read through this door
        Gone,    // there is no file now, but one was read through this door: bytes hold the last
                 // reading
        Failed,  // the file is there (or may be) but cannot be read: error says why
    };
    State state = State::Missing;
    QString path; // the file, its name spelt as it is found
    QByteArray bytes;
    QString error; // in French, without the path

    bool read() const { return state == State::Read; }
    // The file's bytes now: none when there is no file.
    std::optional<QByteArray> now() const
    {
        return state == State::Read ? std::optional<QByteArray>(bytes) : std::nullopt;
    }
};

// The file's tables and settings as a writer or an export takes them (an absent file gives empty
// tables and the first run's settings).
struct TablesReading {
    DataReading file;
    EditorTables tables;
};

// What a write through the door came to.
struct WriteOutcome {
    enum class Kind {
        Written, // the file was replaced
        Nothing, // the change asked for nothing to be written
        Changed, // replace(): the file is not the one expected; current is what it holds now
        Refused, // the file holds what the write would lose: error is the reason, in French
        Failed,  // the lock, the reading or the write failed: error says why, in French
    };
    Kind kind = Kind::Nothing;
    QString error;
    std::optional<QByteArray> current; // Changed: the file now, none when it is gone

    bool ok() const { return kind == Kind::Written || kind == Kind::Nothing; }
};

class DataStore
{
public:
    // The user's data file (paths.h), its folder taken at each use, from the environment of the
    // moment.
    DataStore() = default;
    // The data file at path, its name found whatever its case at each use.
    explicit DataStore(const QString &path);

    // Points the door at another file; what it knew of the last one is forgotten.
    void setPath(const QString &path);
    // The file as it is named now: an existing file whatever the case of its name, else the path
    // it would have.
    QString path() const;
    QString folder() const;

    // Reads the file as it is now. A file read through this door that is no longer there is Gone,
    // and keeps its last bytes: a sync tool's rename, an editor's save, a user's mv must not make
    // a reader take it for a first run.
    DataReading read();
    // The file's tables now: read(), then loaded (editortables.h); those of the last reading when
    // the file is gone.
    TablesReading readTables();
    // Whether a file was read through this door.
    bool hasRead() const { return m_hasRead; }
    // Whether there is a file at path() now (or something that may be one, behind a folder that
    // cannot be searched), without reading it.
    bool isThere() const;

    // What stands in the way of reading and saving the file (dataaccess.h).
    DataAccess access() const;

    // What a read-modify-write wants done, given the tables of the file as it is under the lock.
    using Change = std::function<DataFileChange(const TablesReading &)>;
    // A read-modify-write under the writers' lock: the file is read, refused when its tables
    // cannot be written back whole (TablesReading::tables.saveRefused()) or when it has gone
    // since this door read it, handed to change, and written as change asks once it is checked
    // unchanged; a file another program changed in between is read again and change asked again.
    // What killed writes left is cleaned away on the way.
    WriteOutcome update(const Change &change);
    // Replaces the file with bytes under the writers' lock, if it still holds expected (none: no
    // file): otherwise nothing is written and the outcome is Changed with the file as it is, for
    // the caller to ask the user and try again with that as expected. A file whose reading is
    // incomplete is never replaced.
    WriteOutcome replace(const std::optional<QByteArray> &expected, const QByteArray &bytes);

    // Removes what writes of this file killed before their rename left behind (privatefile.h).
    void removeLeftoverCopies(qint64 minAgeSeconds = 60) const;

private:
    DataReading look() const;
    void remember(const DataReading &reading);

    QString m_folder; // empty: the user's data folder
    QString m_name;
    bool m_hasRead = false;
    QByteArray m_last; // the last bytes read
};

// A reading of the data file as the command line and the windows describe it in French:
// "Impossible de lire le fichier PATH : REASON".
QString unreadableFileText(const DataReading &reading);
