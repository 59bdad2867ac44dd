#include "commandline.h"

#include "data/datafile.h"
#include "scan/listing.h"
#include "scan/scan.h"

#include <cstdio>
#include <QDate>
#include <QFileInfo>

namespace
{
constexpr int UsageError = 2;

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

QString helpText()
{
    return QStringLiteral(
        "Utilisation : kelbo [--list [--date AAAA-MM-JJ]] [--help] [--version]\n"
        "\n"
        "Sans option, Kelbo montre les anniversaires et rendez-vous à venir,\n"
        "puis se place dans la zone de notification.\n"
        "\n"
        "  --list               affiche les listes du jour sans ouvrir de fenêtre\n"
        "  --date AAAA-MM-JJ    avec --list : calcule les listes pour cette date\n"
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

int list(const std::optional<QDate> &date)
{
    const QString path = dataFilePath();
    if (!QFileInfo(path).isFile()) {
        print(stderr, QStringLiteral("Aucun fichier de données trouvé : %1\n").arg(path));
        return UsageError;
    }
    const ReadResult file = readDataFile(path);
    if (!file.ok) {
        print(stderr,
              QStringLiteral("Impossible de lire le fichier %1 : %2\n").arg(path, file.error));
        return UsageError;
    }
    print(stdout, formatListing(ScanReminders(file.bytes, date.value_or(QDate::currentDate()))));
    return 0;
}

int usageError(const QString &message)
{
    print(stderr, message + QStringLiteral("\nVoir « kelbo --help ».\n"));
    return UsageError;
}
} // namespace

std::optional<int> runCommandLine(const QStringList &args)
{
    bool listing = false;
    std::optional<QDate> date;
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
            if (!parsed.isValid() || value.size() != 10)
                return usageError(
                    QStringLiteral("Date invalide : « %1 » (attendu : AAAA-MM-JJ).").arg(value));
            date = parsed;
        } else {
            return usageError(QStringLiteral("Option inconnue : %1").arg(arg));
        }
    }
    if (date && !listing)
        return usageError(QStringLiteral("--date ne s'emploie qu'avec --list."));
    if (listing)
        return list(date);
    return std::nullopt;
}
