// SPDX-License-Identifier: GPL-3.0-or-later
#include "listing.h"

QString formatListing(const ScanResult &result)
{
    QString out;
    const auto section = [&out](const QString &heading, const QStringList &lines, qsizetype more) {
        out += heading + u'\n';
        for (const QString &line : shownLines(lines, more))
            out += QStringLiteral("  ") + line + u'\n';
    };
    section(QStringLiteral("Anniversaire à souhaiter"), result.List1, result.List1More);
    section(QStringLiteral("Aujourd'hui c'est l'anniversaire de"), result.List2, result.List2More);
    section(QStringLiteral("R.D.V."), result.List3, result.List3More);
    out += QStringLiteral("Info-bulle : ") + result.TrayTip + u'\n';
    return out;
}
