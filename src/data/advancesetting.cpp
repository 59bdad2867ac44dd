// SPDX-License-Identifier: GPL-3.0-or-later
#include "advancesetting.h"

#include <algorithm>
#include <QFileInfo>

namespace
{
// More than a few lines of settings: not a file this program wrote.
constexpr qint64 MaxBytes = 64 * 1024;

// The header is matched against the whole trimmed line, so "[advance]" with blanks around it still
// counts, but "[Advance]" or "[advance] x" closes the section.
const QString Section = QStringLiteral("[advance]");
const QString EnabledKey = QStringLiteral("enabled");
const QString DaysKey = QStringLiteral("days");
} // namespace

const QString AdvanceCaption = QStringLiteral("Prévenir aussi à l'avance");

const QString AdvanceDaysRule = QStringLiteral(
    "un à trois nombres de jours de 1 à 30, séparés par des virgules (7, 1 par exemple)");

// Tabs become blanks first, so blanks and tabs separate numbers alike; commas split items and
// blanks split numbers inside an item. "30 14 1" is one item of three numbers and "7, 1" two items
// of one each. Any item with no number, as in "7,,1", "7," or an empty text, gives nothing.
std::optional<QList<int>> parseAdvanceDays(QStringView text)
{
    QList<int> days;
    qsizetype count = 0;
    QString spaced = text.toString();
    spaced.replace(u'\t', u' ');
    for (const QStringView item : QStringView(spaced).split(u',')) {
        const QList<QStringView> numbers = item.trimmed().split(u' ', Qt::SkipEmptyParts);
        if (numbers.isEmpty())
            return std::nullopt;
        for (const QStringView number : numbers) {
            const bool digits =
                number.size() <= 4 && std::all_of(number.begin(), number.end(),
                                                  [](QChar c) { return c >= u'0' && c <= u'9'; });
            // The count takes every number written, repeats included: "7,7,7,7" is refused at its
            // fourth number even though it names one lead. At most four digits keep toInt far from
            // overflow, and "0007" reads as 7.
            if (!digits || ++count > MaxAdvanceLeads)
                return std::nullopt;
            const int day = number.toInt();
            if (day < MinAdvanceDays || day > MaxAdvanceDays)
                return std::nullopt;
            // A repeated number is kept once: "7 1 7" gives {7, 1} after the sort.
            if (!days.contains(day))
                days.append(day);
        }
    }
    // Largest first: "1, 30, 7" gives {30, 7, 1}.
    std::sort(days.begin(), days.end(), std::greater<>());
    return days;
}

QString advanceDaysText(const QList<int> &days)
{
    QStringList numbers;
    for (const int day : days)
        numbers.append(QString::number(day));
    return numbers.join(QStringLiteral(", "));
}

QString advanceSettingLine(const AdvanceSetting &setting)
{
    // The plural follows the largest lead: {1} gives "… : 1 jour avant" and {7, 1} gives "… : 7, 1
    // jours avant". The days are shown even when the list is empty.
    const QString title = AdvanceCaption + QStringLiteral(" : ");
    if (!setting.enabled)
        return title + QStringLiteral("non");
    // French writes the singular for 0 and 1.
    const bool plural =
        std::any_of(setting.days.cbegin(), setting.days.cend(), [](int day) { return day > 1; });
    return title + advanceDaysText(setting.days) +
           (plural ? QStringLiteral(" jours avant") : QStringLiteral(" jour avant"));
}

QString advanceSettingPath(const QString &dataFile)
{
    return QFileInfo(dataFile).absolutePath() + QStringLiteral("/kelbo-advance.ini");
}

QByteArray advanceSettingBytes(const AdvanceSetting &setting)
{
    QStringList days;
    for (const int day : setting.days)
        days.append(QString::number(day));
    // The days are joined with a bare comma ("7,1"), which parseAdvanceDays reads back as the same
    // leads, so a written setting reads back equal.
    return QStringLiteral("# Kelbo : prévenir aussi à l'avance (kelbo --advance, ou l'onglet "
                          "« Options » de la configuration).\n"
                          "%1\n%2=%3\n%4=%5\n")
        .arg(Section, EnabledKey,
             setting.enabled ? QStringLiteral("true") : QStringLiteral("false"), DaysKey,
             days.join(u','))
        .toUtf8();
}

AdvanceSettingFile parseAdvanceSetting(const QByteArray &bytes)
{
    // Starts as readable, off, with the default leads; a file with no [advance] section or no keys
    // leaves it so.
    AdvanceSettingFile file{true, {}, {}};
    bool inSection = false;
    bool enabled = false;
    std::optional<QList<int>> days;
    QString badDays;
    // Later lines override earlier ones: for two days lines, the last alone decides, and a valid
    // one after a bad one clears the error.
    for (const QString &raw : QString::fromUtf8(bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any other section header stops the keys from counting until [advance] comes again.
            inSection = line == Section;
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        if (!inSection || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == EnabledKey) {
            // Only the exact value "true" turns the notices on; "True", "1" or "yes" leave them
            // off.
            enabled = value == QLatin1String("true");
        } else if (key == DaysKey) {
            days = parseAdvanceDays(value);
            badDays = days ? QString() : value;
        }
    }
    // A bad days line makes the whole file fail: the setting returned is the default one, off,
    // whatever enabled says.
    if (!badDays.isNull()) {
        // Leads nobody can be told by: the notices stay off until the setting is given again.
        file.ok = false;
        file.error =
            QStringLiteral("jours invalides : « %1 » (attendu : %2)").arg(badDays, AdvanceDaysRule);
        return file;
    }
    file.setting.enabled = enabled;
    // Without a days line the default leads {7, 1} stay, so enabling with no days gives 7 and 1.
    if (days)
        file.setting.days = *days;
    return file;
}

AdvanceSettingFile readAdvanceSetting(const QString &path)
{
    // A missing file is no error: the result is readable and off.
    if (!QFileInfo::exists(path))
        return {true, {}, {}};
    const Outcome<QByteArray> read = readDataFile(path, MaxBytes);
    // A file that cannot be read, or is larger than MaxBytes, gives its reason and the default
    // setting, off.
    if (!read.ok)
        return {false, {}, read.error};
    return parseAdvanceSetting(read.value);
}

Outcome<> writeAdvanceSetting(const QString &path, const AdvanceSetting &setting)
{
    // Leftover copies at path are cleared before the new bytes are written.
    removeLeftoverCopies(path);
    return writePrivateFile(path, advanceSettingBytes(setting));
}
