// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "data/datafile.h"
#include "data/systemerror.h"
#include "exchange/icsentry.h"
#include "exchange/vcardimport.h"
#include "modules.h"
#include "reloadrequest.h"
#include "scan/listing.h"
#include "scan/scan.h"

#include <cerrno>
#include <cstdio>
#include <QDate>
#include <QFileInfo>
#include <QSaveFile>

namespace
{
// Exit codes: UsageError (2) covers bad arguments and a contacts file that cannot be read. It also
// covers a data file that is missing or unreadable for --list and --export-ics. Failure (1) is for
// an action that goes wrong once started.
constexpr int UsageError = 2;
constexpr int Failure = 1;
// A contacts file larger than this is not read (photos make real exports a few megabytes).
constexpr qint64 MaxVCardBytes = 64 * 1024 * 1024;

// The text is written as UTF-8 bytes whatever the locale, and each call flushes at once, so
// messages on stdout and stderr come out in the order they were printed.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString helpText()
{
    return QStringLiteral(
        "Utilisation : kelbo [--list [--date AAAA-MM-JJ]] [--import FICHIER.vcf [--dry-run]]\n"
        "                    [--export-ics [FICHIER.ics]] [--help] [--version]\n"
        "\n"
        "Sans option, Kelbo montre les anniversaires et rendez-vous à venir,\n"
        "puis se place dans la zone de notification.\n"
        "\n"
        "  --list               affiche les listes du jour sans ouvrir de fenêtre\n"
        "  --date AAAA-MM-JJ    avec --list : calcule les listes pour cette date\n"
        "  --import FICHIER     ajoute les anniversaires d'un fichier de contacts (vCard)\n"
        "  --dry-run            avec --import : affiche le bilan sans rien enregistrer\n"
        "  --export-ics [FICHIER]\n"
        "                       écrit anniversaires et rendez-vous au format iCalendar\n"
        "                       (sur la sortie standard sans FICHIER)\n"
        "  --help               affiche cette aide\n"
        "  --version            affiche la version\n");
}

// What --version prints: the version, then the licence (GPL-3.0-or-later, the full text is in
// LICENSE and, on Debian, in /usr/share/common-licenses/GPL-3).
QString versionText()
{
    return QStringLiteral(
               "Kelbo %1\n"
               "Licence GPL-3.0-or-later : GNU GPL version 3 ou toute version ultérieure\n"
               "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
               "Kelbo est un logiciel libre : vous pouvez le redistribuer et le modifier\n"
               "selon les termes de cette licence. Il est fourni SANS AUCUNE GARANTIE,\n"
               "dans la mesure permise par la loi.\n")
        .arg(QStringLiteral(KELBO_VERSION));
}

// With no --date, the lists are for the current day. Unlike readTables, a missing data file is an
// error here and is reported with its path.
int list(const std::optional<QDate> &date)
{
    const QString path = dataFilePath();
    if (!QFileInfo::exists(path)) {
        print(stderr, QStringLiteral("Aucun fichier de données trouvé : %1\n").arg(path));
        return UsageError;
    }
    const ReadResult file = readDataFile(path);
    if (!file.ok) {
        print(stderr,
              QStringLiteral("Impossible de lire le fichier %1 : %2\n").arg(path, file.error));
        return UsageError;
    }
    // The reminder pass reads the raw bytes itself, so --list needs neither the loader nor any
    // table.
    print(stdout, formatListing(ScanReminders(file.bytes, date.value_or(QDate::currentDate()))));
    return 0;
}

// The data file's tables and settings; a missing file gives empty tables and the first-run
// settings. Nothing when the file cannot be read (the reason is printed).
struct DataFile {
    Settings settings = Settings::defaults();
    EditorTables tables;
};

// The tables come from the configuration window's loader. The settings come from the reminder
// pass, which reads the same bytes and is given the defaults to start from. A missing file is not
// an error: it gives empty tables and the defaults.
std::optional<DataFile> readTables()
{
    DataFile data;
    const QString path = dataFilePath();
    if (!QFileInfo::exists(path))
        return data;
    const ReadResult file = readDataFile(path);
    if (!file.ok) {
        print(stderr,
              QStringLiteral("Impossible de lire le fichier %1 : %2\n").arg(path, file.error));
        return std::nullopt;
    }
    data.tables = LoadEditorTables(file.bytes);
    data.settings = ScanReminders(file.bytes, QDate::currentDate(), data.settings).settings;
    return data;
}

int importVCards(const QString &path, bool dryRun)
{
    QFile file(path);
    QString error;
    // The checks run in order and the first that fails gives the one reason printed. errno is read
    // right after open fails, before another call can change it.
    if (!QFileInfo::exists(path))
        error = QStringLiteral("fichier introuvable");
    else if (QFileInfo(path).isDir())
        error = QStringLiteral("c'est un dossier");
    else if (!file.open(QIODevice::ReadOnly))
        error = systemErrorText(errno);
    else if (file.size() > MaxVCardBytes)
        error = QStringLiteral("le fichier est trop grand (%1 octets)").arg(file.size());
    // The file is read only when every check passed. A read that fails after a good open is still
    // caught through file.error().
    const QByteArray bytes = error.isEmpty() ? file.readAll() : QByteArray();
    if (error.isEmpty() && file.error() != QFileDevice::NoError)
        error = file.errorString();
    if (!error.isEmpty()) {
        print(stderr, QStringLiteral("Impossible de lire le fichier %1 : %2\n").arg(path, error));
        return UsageError;
    }

    // The contacts file is read whole before the data file is touched, so a bad contacts file
    // stops the import without reading the tables.
    std::optional<DataFile> data = readTables();
    if (!data)
        return Failure;
    // A loader overflow means saving these tables would lose entries, so a real import stops. A
    // dry run writes nothing and goes on.
    if (data->tables.overflow && !dryRun) {
        print(stderr,
              QStringLiteral("Le fichier de données contient plus de 1000 entrées dans une "
                             "liste : l'import l'aurait tronqué, rien n'est enregistré.\n"));
        return Failure;
    }
    // mergeContacts adds to the loaded tables in place. On a dry run those tables are simply
    // dropped, so the summary still shows what a real import would do.
    const ImportOutcome outcome =
        mergeContacts(readVCards(bytes), data->tables.BirthdayTable, data->tables.AppointmentTable);
    // Nothing is written when no contact was added, for example when every card was already
    // present, so the data file stays as it was.
    if (!dryRun && outcome.added() > 0) {
        // Asked before writing: a configuration window open in the running Kelbo would write its
        // own tables over the import when the user saves.
        ReloadRequest running(kelboFolder());
        // Only a Busy answer stops the import; any other answer goes on to the save.
        if (running.ask() == ReloadRequest::Answer::Busy) {
            print(stderr, QStringLiteral("La fenêtre de configuration de Kelbo est ouverte : "
                                         "fermez-la d'abord, puis relancez l'import.\n"));
            return Failure;
        }
        // The settings read with the file are saved back unchanged, so the import alters only the
        // tables.
        const SaveResult saved =
            SaveDataFile(dataFilePath(), data->settings, data->tables.BirthdayTable,
                         data->tables.AppointmentTable);
        if (!saved.ok) {
            print(stderr, QStringLiteral("Impossible d'enregistrer le fichier %1 : %2\n")
                              .arg(dataFilePath(), saved.error));
            return Failure;
        }
    }
    print(stdout, importSummary(outcome) + u'\n');
    return 0;
}

// The existence check comes first, so a missing file never reaches readTables, which would turn it
// into empty tables and export an empty calendar.
int exportCalendar(const QString &path)
{
    if (!QFileInfo::exists(dataFilePath())) {
        print(stderr, QStringLiteral("Aucun fichier de données trouvé : %1\n").arg(dataFilePath()));
        return UsageError;
    }
    const std::optional<DataFile> data = readTables();
    if (!data)
        return UsageError;
    std::string error;
    // The iCalendar writer is looked up at run time as an entry of a separate library. If it
    // cannot be found, the loader's error text is printed and the export fails with 1.
    const auto write = reinterpret_cast<KelboIcsExport>(
        kelboLibraryEntry(KelboIcsLibraryName, KelboIcsExportName, &error));
    if (!write) {
        print(stderr, QStringLiteral("Impossible d'exporter le calendrier : %1\n")
                          .arg(QString::fromLocal8Bit(error.c_str())));
        return Failure;
    }
    // One UTC time is taken once and passed to the writer for the whole calendar.
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    QByteArray calendar;
    write(&data->tables.BirthdayTable, &data->tables.AppointmentTable, &stamp, &calendar);
    // An empty path, from --export-ics given alone or followed by another option, sends the
    // calendar to standard output.
    if (path.isEmpty()) {
        std::fwrite(calendar.constData(), 1, size_t(calendar.size()), stdout);
        std::fflush(stdout);
        return 0;
    }
    QSaveFile file(path);
    // Without the direct-write fallback, QSaveFile writes only through its temporary file, which
    // replaces the target at commit. A failed open, short write or failed commit never leaves a
    // half-written target. The reason is taken before cancelWriting.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly) || file.write(calendar) != calendar.size() ||
        !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        print(stderr, QStringLiteral("Impossible d'écrire le fichier %1 : %2\n").arg(path, reason));
        return Failure;
    }
    return 0;
}

// Every usage error prints its message, then a pointer to --help, and returns 2.
int usageError(const QString &message)
{
    print(stderr, message + QStringLiteral("\nVoir « kelbo --help ».\n"));
    return UsageError;
}
} // namespace

// Returns an exit code when the arguments ask for a command-line action, or nothing when there is
// none; args[0] is skipped. --help and --version answer as soon as they are met, so later options
// are not checked, but an unknown option before them fails first.
std::optional<int> runCommandLine(const QStringList &args)
{
    bool listing = false;
    std::optional<QDate> date;
    std::optional<QString> importPath;
    bool dryRun = false;
    std::optional<QString> exportPath;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            print(stdout, helpText());
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            print(stdout, versionText());
            return 0;
        }
        if (arg == QLatin1String("--list")) {
            listing = true;
        } else if (arg == QLatin1String("--import")) {
            // The next argument is taken as the file name if it is not empty, even when it begins
            // with "--".
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                return usageError(QStringLiteral("Fichier manquant après --import."));
            importPath = args.at(++i);
        } else if (arg == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (arg == QLatin1String("--export-ics")) {
            exportPath = QString();
            // The next argument is a file name only if it does not begin with "--". With
            // "--export-ics --list", output goes to stdout and the exclusivity check below then
            // refuses the pair.
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                exportPath = args.at(++i);
        } else if (arg == QLatin1String("--date") || arg.startsWith(QLatin1String("--date="))) {
            QString value;
            // "--date=2026-03-12" gives mid(7) = "2026-03-12". The separate form takes the next
            // argument, if there is one.
            if (arg.startsWith(QLatin1String("--date=")))
                value = arg.mid(7);
            else if (i + 1 < args.size())
                value = args.at(++i);
            if (value.isEmpty())
                return usageError(
                    QStringLiteral("Date manquante après --date (attendu : AAAA-MM-JJ)."));
            const QDate parsed = QDate::fromString(value, Qt::ISODate);
            // Besides a valid ISO date, the value must be exactly ten characters long, as in
            // 2026-03-12.
            if (!parsed.isValid() || value.size() != 10)
                return usageError(
                    QStringLiteral("Date invalide : « %1 » (attendu : AAAA-MM-JJ).").arg(value));
            date = parsed;
        } else {
            return usageError(QStringLiteral("Option inconnue : %1").arg(arg));
        }
    }
    // These checks run after the loop, so options may come in any order.
    if (date && !listing)
        return usageError(QStringLiteral("--date ne s'emploie qu'avec --list."));
    if (dryRun && !importPath)
        return usageError(QStringLiteral("--dry-run ne s'emploie qu'avec --import."));
    // Each action counts as one, so "--list --import f.vcf" adds up to 2 and is refused.
    if (int(listing) + int(importPath.has_value()) + int(exportPath.has_value()) > 1)
        return usageError(
            QStringLiteral("--list, --import et --export-ics ne s'emploient pas ensemble."));
    if (listing)
        return list(date);
    if (importPath)
        return importVCards(*importPath, dryRun);
    if (exportPath)
        return exportCalendar(*exportPath);
    // No action was asked for, so the caller goes on with its usual start.
    return std::nullopt;
}
