// SPDX-License-Identifier: GPL-3.0-or-later
#include "advancecommand.h"

#include "data/advancesetting.h"
#include "files/paths.h"
#include "instance/reloadrequest.h"
#include "output.h"

int advanceCommand(const std::optional<QString> &value)
{
    const QString path = advanceSettingPath();
    std::optional<AdvanceSetting> wanted;
    if (value) {
        if (value->trimmed() == QLatin1String("off")) {
            wanted = AdvanceSetting{false, {}};
        } else if (const auto days = parseAdvanceDays(*value)) {
            wanted = AdvanceSetting{true, *days};
        } else {
            return usageError(QStringLiteral("Valeur invalide pour --advance : « %1 ». Attendu : "
                                             "off, ou %2.")
                                  .arg(*value, AdvanceDaysRule));
        }
    }
    const AdvanceSettingFile read = readAdvanceSetting(path);
    if (!wanted) {
        if (!read.ok) {
            print(stderr,
                  QStringLiteral("Impossible de lire le réglage %1 : %2.\n").arg(path, read.error));
            return Failure;
        }
        print(stdout, advanceSettingLine(read.setting) + u'\n');
        return 0;
    }
    // Turned off, the notices keep their leads for the day they are turned on again.
    if (!wanted->enabled)
        wanted->days = read.setting.days;
    if (!read.ok || read.setting != *wanted) {
        // A running Kelbo makes a pass once the file is written (when this goes), so that
        // today's notice comes at once.
        ReloadRequest running(kelboFolder());
        running.ask();
        const Outcome<> written = writeAdvanceSetting(path, *wanted);
        if (!written.ok) {
            print(stderr, QStringLiteral("Impossible d'enregistrer le réglage %1 : %2.\n")
                              .arg(path, written.error));
            return Failure;
        }
    }
    print(stdout, advanceSettingLine(*wanted) + u'\n');
    return 0;
}
