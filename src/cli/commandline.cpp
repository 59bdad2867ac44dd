// SPDX-License-Identifier: GPL-3.0-or-later
#include "commandline.h"

#include "advancecommand.h"
#include "contactsave.h"
#include "data/datastore.h"
#include "davcommands.h"
#include "exchange/icsentry.h"
#include "exchange/vcardimport.h"
#include "files/privatefile.h"
#include "modules/loader.h"
#include "output.h"
#include "scan/listing.h"
#include "scan/scan.h"
#include "scan/statusbar.h"

#include <cstdio>
#include <QDate>
#include <unistd.h>

namespace
{
// The text printed by --help and -h. Its option list and the 1 to 366 range for --days are written
// by hand and are separate from the parsing in runMode.
QString helpText()
{
    return QStringLiteral(
        "Utilisation : kelbo [--list [--days N] [--json] [--date AAAA-MM-JJ]]\n"
        "                    [--waybar [--days N] [--date AAAA-MM-JJ]]\n"
        "                    [--import FICHIER.vcf [--dry-run]]\n"
        "                    [--export-ics [FICHIER.ics]] [--sync] [--help] [--version]\n"
        "       kelbo --advance [off | JOURS]\n"
        "       kelbo --account-add URL [--user NOM] [--password-stdin]\n"
        "       kelbo --account-list | --account-remove URL\n"
        "\n"
        "Sans option, Kelbo montre les anniversaires et rendez-vous à venir,\n"
        "puis se place dans la zone de notification.\n"
        "\n"
        "  --list               affiche les listes du jour sans ouvrir de fenêtre\n"
        "  --days N             avec --list ou --waybar : regarde N jours à l'avance\n"
        "                       (de 1 à 366, 14 par défaut)\n"
        "  --json               avec --list : affiche les listes en JSON, pour les scripts\n"
        "  --waybar             affiche la prochaine date en JSON pour une barre d'état\n"
        "                       (module personnalisé de waybar)\n"
        "  --date AAAA-MM-JJ    avec --list ou --waybar : calcule les listes pour cette date\n"
        "  --import FICHIER     ajoute les anniversaires d'un fichier de contacts (vCard)\n"
        "                       (- : les contacts sont lus sur l'entrée standard)\n"
        "  --dry-run            avec --import : affiche le bilan sans rien enregistrer\n"
        "  --export-ics [FICHIER]\n"
        "                       écrit anniversaires et rendez-vous au format iCalendar\n"
        "                       (sur la sortie standard sans FICHIER ou avec -)\n"
        "  --sync               lit les anniversaires des carnets d'adresses des comptes\n"
        "                       et publie anniversaires et rendez-vous sur leur calendrier\n"
        "  --account-add URL    ajoute un compte CardDAV ou CalDAV (Nextcloud, Radicale...) :\n"
        "                       la racine du serveur, un carnet d'adresses ou le calendrier\n"
        "                       où publier ; le mot de passe va dans le trousseau de secrets\n"
        "  --user NOM           avec --account-add : l'utilisateur (par défaut, $USER)\n"
        "  --password-stdin     avec --account-add : lit le mot de passe sur l'entrée standard\n"
        "  --account-list       affiche les comptes\n"
        "  --account-remove URL retire un compte et son mot de passe\n"
        "  --advance [off | JOURS]\n"
        "                       prévient aussi quelques jours avant un anniversaire ou un\n"
        "                       rendez-vous : JOURS, de un à trois nombres de 1 à 30 séparés\n"
        "                       par des virgules (7,1 : une semaine et la veille) ; off\n"
        "                       l'arrête ; sans valeur, affiche le réglage\n"
        "  --help               affiche cette aide\n"
        "  --version            affiche la version\n");
}

// What --version prints: the version, then the licence (GPL-3.0-or-later, the full text is in
// LICENSE and, on Debian, in /usr/share/common-licenses/GPL-3).
QString versionText()
{
    // %1 is replaced by KELBO_VERSION, which is given at build time.
    return QStringLiteral(
               "Kelbo %1\n"
               "Licence GPL-3.0-or-later : GNU GPL version 3 ou toute version ultérieure\n"
               "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
               "Kelbo est un logiciel libre : vous pouvez le redistribuer et le modifier\n"
               "selon les termes de cette licence. Il est fourni SANS AUCUNE GARANTIE,\n"
               "dans la mesure permise par la loi.\n")
        .arg(QStringLiteral(KELBO_VERSION));
}

// How the lists are printed: as text, as a JSON object for scripts, as a status bar's module.
enum class ListFormat { Text, Json, Waybar };

// Reads the data file, scans it for the given date or today over lookAhead days, and prints in the
// chosen format. Returns UsageError when the file is missing or unreadable, and 0 otherwise, even
// when some lines could not be read.
int list(const std::optional<QDate> &date, int lookAhead, ListFormat format)
{
    DataStore store;
    const DataReading file = store.read();
    // Missing is tested before read() so that a missing file gets its own message with its path
    // instead of the general unreadable text.
    if (file.state == DataReading::State::Missing) {
        print(stderr, QStringLiteral("Aucun fichier de données trouvé : %1\n").arg(file.path));
        return UsageError;
    }
    if (!file.read()) {
        print(stderr, unreadableFileText(file) + u'\n');
        return UsageError;
    }
    // A --date value replaces today, so the lists can be computed for any other day.
    const QDate today = date.value_or(QDate::currentDate());
    const ScanResult result = ScanReminders(file.bytes, today, Settings(), lookAhead);
    // The lists show what could be read; what could not is said, not dropped in silence.
    if (!result.unreadLines.isEmpty())
        print(stderr, result.unreadLines + u'\n');
    switch (format) {
    case ListFormat::Text:
        // On a terminal a name's control characters are shown, never obeyed.
        print(stdout, formatListing(result, ::isatty(STDOUT_FILENO) == 1));
        break;
    case ListFormat::Json:
        writeBytes(stdout, listingJson(result, today, lookAhead));
        break;
    case ListFormat::Waybar:
        writeBytes(stdout, waybarJson(result));
        break;
    }
    return 0;
}

// The number of days of "--days N": a whole number from MinLookAhead to MaxLookAhead, written
// in digits only.
std::optional<int> lookAheadOf(const QString &value)
{
    // Allowing at most three characters, together with the digit loop, rejects signs, spaces and
    // padded forms before toInt. "0366" is refused for its length, while "007" passes as 7.
    if (value.isEmpty() || value.size() > 3)
        return std::nullopt;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // The string holds one to three digits only, so toInt cannot fail here; only the range check
    // is left.
    const int days = value.toInt();
    if (days < MinLookAhead || days > MaxLookAhead)
        return std::nullopt;
    return days;
}

int importVCards(const QString &path, bool dryRun)
{
    // path may be StandardInput, which the message names as standard input instead of showing the
    // raw value.
    const Outcome<QList<VCardContact>> read = readContactsFile(path);
    if (!read.ok) {
        print(stderr, QStringLiteral("Impossible de lire le fichier %1 : %2\n")
                          .arg(path == StandardInput ? QStringLiteral("(entrée standard)") : path,
                               read.error));
        return UsageError;
    }
    ImportOutcome outcome;
    // saveContacts is given the message to show when the configuration window is open. Any
    // non-zero status it returns is passed on as it is, without printing the summary.
    const int status =
        saveContacts(read.value, dryRun,
                     QStringLiteral("La fenêtre de configuration de Kelbo est ouverte : "
                                    "fermez-la d'abord, puis relancez l'import."),
                     &outcome);
    if (status != 0)
        return status;
    print(stdout, importSummary(outcome) + u'\n');
    // Cards a full list could not take: the summary names them, the status tells a script.
    return outcome.notFitting.isEmpty() ? 0 : Failure;
}

int exportCalendar(const QString &path)
{
    DataStore store;
    // readTables gives both the file's state and the tables parsed from it, and the checks below
    // use both.
    const TablesReading data = store.readTables();
    if (data.file.state == DataReading::State::Missing) {
        print(stderr, QStringLiteral("Aucun fichier de données trouvé : %1\n").arg(data.file.path));
        return UsageError;
    }
    if (!data.file.read()) {
        print(stderr, unreadableFileText(data.file) + u'\n');
        return UsageError;
    }
    // A calendar without part of the file would pass for the whole of it.
    if (data.tables.gaps.incomplete()) {
        print(stderr,
              data.tables.gaps.reason() +
                  QStringLiteral(" Le calendrier n'est pas exporté, pour ne rien laisser de "
                                 "côté.\n"));
        return Failure;
    }
    std::string error;
    // The iCalendar library is loaded only for this mode. write is its entry point, and the
    // loader's reason is shown when it cannot be had.
    const auto write = loadEntry(KelboIcs, &error);
    if (!write) {
        print(stderr, QStringLiteral("Impossible d'exporter le calendrier : %1\n")
                          .arg(QString::fromLocal8Bit(error.c_str())));
        return Failure;
    }
    // One UTC stamp is given both to the writer and to reportLeftOut, so the report is about the
    // very calendar that was written.
    const QDateTime stamp = QDateTime::currentDateTimeUtc();
    QByteArray calendar;
    write(&data.tables.BirthdayTable, &data.tables.AppointmentTable, &stamp, &calendar);
    // An empty path means standard output; it comes from "--export-ics" on its own or from
    // "--export-ics -".
    if (path.isEmpty()) {
        writeBytes(stdout, calendar);
    } else {
        const Outcome<> saved = writeOutputFile(path, calendar);
        if (!saved.ok) {
            print(
                stderr,
                QStringLiteral("Impossible d'écrire le fichier %1 : %2\n").arg(path, saved.error));
            return Failure;
        }
    }
    // The calendar has already been written, but the status is Failure when reportLeftOut reports
    // entries that were left out.
    return reportLeftOut(data.tables, stamp) ? Failure : 0;
}

// Reads every argument first, then checks how they combine, then runs at most one mode. args[0],
// the program's name, is skipped. Returns nullopt when no mode was chosen.
std::optional<int> runMode(const QStringList &args)
{
    bool listing = false;
    bool json = false;
    bool waybar = false;
    std::optional<int> lookAhead;
    std::optional<QDate> date;
    std::optional<QString> importPath;
    bool dryRun = false;
    std::optional<QString> exportPath;
    std::optional<QString> accountToAdd;
    std::optional<QString> user;
    bool passwordFromStdin = false;
    bool accountList = false;
    std::optional<QString> accountToRemove;
    bool sync = false;
    // Two levels of optional: the outer one says --advance was given, the inner one holds its
    // value. A bare "--advance" leaves the inner one empty, and advanceCommand then prints the
    // setting.
    std::optional<std::optional<QString>> advance;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // --help and --version return at once, ignoring later arguments, but an invalid option
        // before them has already ended the run with a usage error.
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
        } else if (arg == QLatin1String("--json")) {
            json = true;
        } else if (arg == QLatin1String("--waybar")) {
            waybar = true;
        } else if (arg == QLatin1String("--days") || arg.startsWith(QLatin1String("--days="))) {
            QString value;
            if (arg.startsWith(QLatin1String("--days=")))
                value = arg.mid(7);
            else if (i + 1 < args.size())
                value = args.at(++i);
            if (value.isEmpty())
                return usageError(QStringLiteral(
                    "Nombre de jours manquant après --days (attendu : un nombre de 1 à 366)."));
            lookAhead = lookAheadOf(value);
            if (!lookAhead)
                return usageError(QStringLiteral("Nombre de jours invalide : « %1 » (attendu : "
                                                 "un nombre de 1 à 366).")
                                      .arg(value));
        } else if (arg == QLatin1String("--import")) {
            // The next argument is taken as the file whatever it looks like, so "--import --list"
            // names a file called "--list".
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                return usageError(QStringLiteral("Fichier manquant après --import."));
            importPath = args.at(++i);
        } else if (arg == QLatin1String("--account-add") ||
                   arg == QLatin1String("--account-remove") || arg == QLatin1String("--user")) {
            if (i + 1 >= args.size() || args.at(i + 1).isEmpty())
                return usageError(QStringLiteral("Valeur manquante après %1.").arg(arg));
            const QString value = args.at(++i);
            if (arg == QLatin1String("--account-add"))
                accountToAdd = value;
            else if (arg == QLatin1String("--account-remove"))
                accountToRemove = value;
            else
                user = value;
        } else if (arg == QLatin1String("--password-stdin")) {
            passwordFromStdin = true;
        } else if (arg == QLatin1String("--account-list")) {
            accountList = true;
        } else if (arg == QLatin1String("--sync")) {
            sync = true;
        } else if (arg == QLatin1String("--advance") ||
                   arg.startsWith(QLatin1String("--advance="))) {
            // The leads may come in one word ("7,1") or several ("7, 1").
            std::optional<QString> value;
            if (arg.startsWith(QLatin1String("--advance="))) {
                // mid(10) drops "--advance=". The form "--advance=" gives an empty string as the
                // value rather than no value.
                value = arg.mid(10);
            } else {
                QStringList words;
                // Collects the following words up to the next one starting with "--": "--advance
                // 7, 1" gives "7," and "1", joined as "7, 1".
                while (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                    words.append(args.at(++i));
                if (!words.isEmpty())
                    value = words.join(u' ');
            }
            advance = value;
        } else if (arg == QLatin1String("--dry-run")) {
            dryRun = true;
        } else if (arg == QLatin1String("--export-ics")) {
            // exportPath is set before looking at the next argument, so "--export-ics" alone still
            // selects the mode, with an empty path.
            exportPath = QString();
            // "-" is standard output, as for the contacts of --import.
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                exportPath = args.at(++i) == StandardInput ? QString() : args.at(i);
        } else if (arg == QLatin1String("--date") || arg.startsWith(QLatin1String("--date="))) {
            QString value;
            if (arg.startsWith(QLatin1String("--date=")))
                value = arg.mid(7);
            else if (i + 1 < args.size())
                value = args.at(++i);
            if (value.isEmpty())
                return usageError(
                    QStringLiteral("Date manquante après --date (attendu : AAAA-MM-JJ)."));
            const QDate parsed = QDate::fromString(value, Qt::ISODate);
            // The length test keeps only the ten-character AAAA-MM-JJ form, even for other strings
            // that QDate accepts as ISO.
            if (!parsed.isValid() || value.size() != 10)
                return usageError(
                    QStringLiteral("Date invalide : « %1 » (attendu : AAAA-MM-JJ).").arg(value));
            date = parsed;
        } else {
            return usageError(QStringLiteral("Option inconnue : %1").arg(arg));
        }
    }
    // The modifiers are checked after the loop, so their place relative to their mode on the
    // command line does not matter.
    if (date && !listing && !waybar)
        return usageError(QStringLiteral("--date ne s'emploie qu'avec --list ou --waybar."));
    if (lookAhead && !listing && !waybar)
        return usageError(QStringLiteral("--days ne s'emploie qu'avec --list ou --waybar."));
    if (json && !listing)
        return usageError(QStringLiteral("--json ne s'emploie qu'avec --list."));
    if (dryRun && !importPath)
        return usageError(QStringLiteral("--dry-run ne s'emploie qu'avec --import."));
    if ((user || passwordFromStdin) && !accountToAdd)
        return usageError(
            QStringLiteral("--user et --password-stdin ne s'emploient qu'avec --account-add."));
    // Counts the modes chosen; more than one is refused. --list and --waybar count as two, so the
    // two-level --json check above needs no case for --waybar.
    if (int(listing) + int(waybar) + int(importPath.has_value()) + int(exportPath.has_value()) +
            int(accountToAdd.has_value()) + int(accountList) + int(accountToRemove.has_value()) +
            int(sync) + int(advance.has_value()) >
        1)
        return usageError(QStringLiteral("--list, --waybar, --import, --export-ics, --sync, "
                                         "--advance et les options --account-* ne s'emploient pas "
                                         "ensemble."));
    // The order of these tests does not matter, because the count above leaves at most one mode
    // set.
    if (listing)
        return list(date, lookAhead.value_or(DefaultLookAhead),
                    json ? ListFormat::Json : ListFormat::Text);
    if (waybar)
        return list(date, lookAhead.value_or(DefaultLookAhead), ListFormat::Waybar);
    if (importPath)
        return importVCards(*importPath, dryRun);
    if (exportPath)
        return exportCalendar(*exportPath);
    if (accountToAdd)
        return addAccount(*accountToAdd, user, passwordFromStdin);
    if (accountList)
        return listAccounts();
    if (accountToRemove)
        return removeAccount(*accountToRemove);
    if (sync)
        return syncAccounts();
    if (advance)
        return advanceCommand(*advance);
    // No mode was given: main takes nullopt as the sign to start the desktop program.
    return std::nullopt;
}
} // namespace

// Only a mode's status goes through finishOutput, whose result is the exit status; nullopt is
// passed on unchanged.
std::optional<int> runCommandLine(const QStringList &args)
{
    const std::optional<int> status = runMode(args);
    if (!status)
        return std::nullopt;
    return finishOutput(*status);
}
