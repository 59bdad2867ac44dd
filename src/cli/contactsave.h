// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/datastore.h"
#include "data/editortables.h"
#include "data/state.h"
#include "exchange/vcardimport.h"

#include <optional>
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// The data file as the command-line modes read it, and the one way they add contacts to it
// (--import, --sync).

// The data file's tables and settings; a missing file gives empty tables and the first-run
// settings.
struct DataFile {
    Settings settings = Settings::defaults();
    EditorTables tables;
};

// The data file's tables now (empty ones when there is no file), read through the door
// (data/datastore.h); when it cannot be read the reason is printed and the result is empty. With
// a refusal, a reading that could not take the whole file (lines it cannot read, entries past a
// table's capacity) is refused as well: its reason is printed, followed by refusal, so that an
// export or a publication never leaves out part of the file without a word.
std::optional<DataFile> readTables(const QString &refusal = QString());
// The same through store, which a writer then goes on with.
std::optional<DataFile> readTables(DataStore &store, const QString &refusal = QString());

// Names on the error output each entry the iCalendar export leaves out (exchange/eventdates.h),
// as of the time stamp; whether there was any.
bool reportLeftOut(const EditorTables &tables, const QDateTime &stamp);

// Adds the contacts' dates to the data file: a first look without the lock (nothing added:
// nothing written, nobody asked), then the running Kelbo asked whether it may take the file
// (busy, that is its configuration window open: busyMessage is printed), then the merge into what
// the file holds at that moment under the writers' lock. A dry run only merges into what the file
// holds. Gives the exit status, every failure printed; *outcome is what the merge did.
int saveContacts(const QList<VCardContact> &contacts, bool dryRun, const QString &busyMessage,
                 ImportOutcome *outcome);
