// SPDX-License-Identifier: GPL-3.0-or-later
#include "contactsave.h"

#include "data/datafile.h"
#include "data/paths.h"
#include "instance/reloadrequest.h"
#include "output.h"
#include "scan/scan.h"

#include <cerrno>
#include <QDate>
#include <QFile>
#include <sys/stat.h>

bool dataFileExists(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0)
        return true;
    return errno != ENOENT && errno != ENOTDIR;
}

DataFile tablesOf(const std::optional<QByteArray> &bytes)
{
    DataFile data;
    if (bytes) {
        data.tables = LoadEditorTables(*bytes);
        data.settings = ScanReminders(*bytes, QDate::currentDate(), data.settings).settings;
    }
    return data;
}

std::optional<DataFile> readTables()
{
    const QString path = dataFilePath();
    if (!dataFileExists(path))
        return tablesOf(std::nullopt);
    const ReadResult file = readDataFile(path);
    if (!file.ok) {
        print(stderr,
              QStringLiteral("Impossible de lire le fichier %1 : %2\n").arg(path, file.error));
        return std::nullopt;
    }
    return tablesOf(file.bytes);
}

int saveContacts(const QList<VCardContact> &contacts, bool dryRun, const QString &busyMessage,
                 ImportOutcome *outcome)
{
    // A first look without the lock: an import that adds nothing writes nothing and asks nobody.
    std::optional<DataFile> data = readTables();
    if (!data)
        return Failure;
    const auto refuse = [](const QString &reason) {
        print(stderr, reason + QStringLiteral(" L'import n'est pas enregistré, pour n'en rien "
                                              "perdre.\n"));
        return Failure;
    };
    if (data->tables.saveRefused() && !dryRun)
        return refuse(data->tables.reason);
    *outcome = mergeContacts(contacts, data->tables.BirthdayTable, data->tables.AppointmentTable);
    if (dryRun || outcome->added() == 0)
        return 0;
    // Asked before writing: a configuration window open in the running Kelbo would write its own
    // tables over the import when the user saves.
    ReloadRequest running(kelboFolder());
    if (running.ask() == ReloadRequest::Answer::Busy) {
        print(stderr, busyMessage + u'\n');
        return Failure;
    }
    // The cards go into what the file holds when the import writes, under the writers' lock, so
    // that a save or another import in between loses nothing.
    QString refusal;
    const SaveResult saved =
        updateDataFile(dataFilePath(), [&](const std::optional<QByteArray> &current) {
            DataFile now = tablesOf(current);
            if (now.tables.saveRefused()) {
                refusal = now.tables.reason;
                return DataFileChange{DataFileChange::Kind::Refuse, {}, refusal};
            }
            *outcome =
                mergeContacts(contacts, now.tables.BirthdayTable, now.tables.AppointmentTable);
            if (outcome->added() == 0)
                return DataFileChange{};
            const SaveContents contents = prepareForSaving(now.settings, now.tables.BirthdayTable,
                                                           now.tables.AppointmentTable);
            if (!contents.error.isEmpty())
                return DataFileChange{DataFileChange::Kind::Refuse, {}, contents.error};
            return DataFileChange{DataFileChange::Kind::Write, dataFileBytes(contents), {}};
        });
    if (!refusal.isEmpty())
        return refuse(refusal);
    if (!saved.ok) {
        print(stderr, QStringLiteral("Impossible d'enregistrer le fichier %1 : %2.\n")
                          .arg(dataFilePath(), saved.error));
        return Failure;
    }
    return 0;
}
