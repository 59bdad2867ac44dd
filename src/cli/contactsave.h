// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "data/editortables.h"
#include "data/state.h"
#include "exchange/vcardimport.h"

#include <optional>
#include <QByteArray>
#include <QList>
#include <QString>

// The data file as the command-line modes read it, and the one way they add contacts to it
// (--import, --sync).

// Whether the data file is there. A folder that cannot be searched hides a file that may well
// be there: that counts as a file to read, whose reading then fails with the reason.
bool dataFileExists(const QString &path);

// The data file's tables and settings; a missing file gives empty tables and the first-run
// settings.
struct DataFile {
    Settings settings = Settings::defaults();
    EditorTables tables;
};

DataFile tablesOf(const std::optional<QByteArray> &bytes);

// The data file's tables now (empty ones when there is no file); when it cannot be read the
// reason is printed and the result is empty.
std::optional<DataFile> readTables();

// Adds the contacts' dates to the data file: a first look without the lock (nothing added:
// nothing written, nobody asked), then the running Kelbo asked whether it may take the file
// (busy, that is its configuration window open: busyMessage is printed), then the merge into what
// the file holds at that moment under the writers' lock. A dry run only merges into what the file
// holds. Gives the exit status, every failure printed; *outcome is what the merge did.
int saveContacts(const QList<VCardContact> &contacts, bool dryRun, const QString &busyMessage,
                 ImportOutcome *outcome);
