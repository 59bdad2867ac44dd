// SPDX-License-Identifier: GPL-3.0-or-later
#include "contactsave.h"

#include "data/datafile.h"
#include "exchange/eventdates.h"
#include "instance/reloadrequest.h"
#include "output.h"

namespace
{
// What a read prints when it fails; nothing when it succeeds.
std::optional<DataFile> tablesOf(const TablesReading &reading)
{
    if (reading.file.state == DataReading::State::Failed) {
        print(stderr, unreadableFileText(reading.file) + u'\n');
        return std::nullopt;
    }
    return DataFile{reading.tables.settings, reading.tables};
}
} // namespace

std::optional<DataFile> readTables(const QString &refusal)
{
    DataStore store;
    return readTables(store, refusal);
}

std::optional<DataFile> readTables(DataStore &store, const QString &refusal)
{
    std::optional<DataFile> data = tablesOf(store.readTables());
    if (data && !refusal.isEmpty() && data->tables.gaps.incomplete()) {
        print(stderr, data->tables.gaps.reason() + u' ' + refusal + u'\n');
        return std::nullopt;
    }
    return data;
}

bool reportLeftOut(const EditorTables &tables, const QDateTime &stamp)
{
    const QStringList leftOut = entriesLeftOut(tables.BirthdayTable, tables.AppointmentTable,
                                               stamp.toLocalTime().date().year());
    for (const QString &line : leftOut)
        print(stderr, QStringLiteral("Non exporté : ") + line + u'\n');
    return !leftOut.isEmpty();
}

int saveContacts(const QList<VCardContact> &contacts, bool dryRun, const QString &busyMessage,
                 ImportOutcome *outcome)
{
    DataStore store;
    const auto refuse = [](const QString &reason) {
        print(stderr, reason + QStringLiteral(" L'import n'est pas enregistré, pour n'en rien "
                                              "perdre.\n"));
        return Failure;
    };
    // A first look without the lock: an import that adds nothing writes nothing and asks nobody.
    std::optional<DataFile> data = readTables(store);
    if (!data)
        return Failure;
    if (data->tables.saveRefused() && !dryRun)
        return refuse(data->tables.reason);
    *outcome = mergeContacts(contacts, data->tables.BirthdayTable, data->tables.AppointmentTable,
                             QDate::currentDate().year());
    if (dryRun || outcome->added() == 0)
        return 0;
    // Asked before writing: a configuration window open in the running Kelbo would write its own
    // tables over the import when the user saves.
    ReloadRequest running(store.folder());
    if (running.ask() == ReloadRequest::Answer::Busy) {
        print(stderr, busyMessage + u'\n');
        return Failure;
    }
    // The cards go into what the file holds when the import writes, under the writers' lock, so
    // that a save or another import in between loses nothing.
    const WriteOutcome saved = store.update([&](const TablesReading &current) {
        EditorTables now = current.tables;
        *outcome = mergeContacts(contacts, now.BirthdayTable, now.AppointmentTable,
                                 QDate::currentDate().year());
        if (outcome->added() == 0)
            return DataFileChange{};
        return writingTables(now.settings, now.BirthdayTable, now.AppointmentTable);
    });
    if (saved.kind == WriteOutcome::Kind::Refused)
        return refuse(saved.error);
    if (!saved.ok()) {
        print(stderr, QStringLiteral("Impossible d'enregistrer le fichier %1 : %2.\n")
                          .arg(store.path(), saved.error));
        return Failure;
    }
    return 0;
}
