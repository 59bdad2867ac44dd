// SPDX-License-Identifier: GPL-3.0-or-later
#include "advancetold.h"

#include "lastpass.h"

#include <algorithm>
#include <QFileInfo>
#include <QList>

namespace
{
// Three leads for thirty days ahead fit many times over: more is not a file this program wrote.
constexpr qint64 MaxBytes = 64 * 1024;
} // namespace

QString advanceToldPath()
{
    // The file goes into the same folder as the last-pass file, whatever that path resolves to.
    return QFileInfo(lastPassPath()).absolutePath() + QStringLiteral("/advance-told");
}

QString advanceToldFallbackPath()
{
    return QFileInfo(lastPassFallbackPath()).absolutePath() + QStringLiteral("/advance-told");
}

QSet<AdvanceTold> readAdvanceTold(const QString &path)
{
    // An unreadable or missing file gives an empty set, so every notice would be told again.
    QSet<AdvanceTold> told;
    const Outcome<QByteArray> file = readDataFile(path, MaxBytes);
    if (!file.ok)
        return told;
    for (const QByteArray &line : file.value.split('\n')) {
        // simplified() collapses runs of blanks and trims the ends, so "2026-03-15   7" still
        // splits into two fields; a line with more or fewer fields is skipped.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 2)
            continue;
        const QDate date = QDate::fromString(QString::fromLatin1(fields.at(0)), Qt::ISODate);
        bool number = false;
        const int lead = fields.at(1).toInt(&number);
        if (date.isValid() && number && lead > 0)
            told.insert({date, lead});
    }
    return told;
}

Outcome<> recordAdvanceTold(const QString &path, const QSet<AdvanceTold> &told, const QDate &today)
{
    removeLeftoverCopies(path);
    QList<AdvanceTold> kept;
    // The file as it is now is merged with told, so lines written by another run since it last
    // read survive; dates before today are dropped and duplicates are kept once.
    for (const QSet<AdvanceTold> &from : {readAdvanceTold(path), told}) {
        for (const AdvanceTold &notice : from) {
            if (notice.date >= today && !kept.contains(notice))
                kept.append(notice);
        }
    }
    // Dates ascend; within one date the larger lead comes first, as "… 7" before "… 1".
    std::sort(kept.begin(), kept.end(), [](const AdvanceTold &a, const AdvanceTold &b) {
        return a.date != b.date ? a.date < b.date : a.lead > b.lead;
    });
    QByteArray bytes;
    for (const AdvanceTold &notice : std::as_const(kept))
        bytes += notice.date.toString(Qt::ISODate).toLatin1() + ' ' +
                 QByteArray::number(notice.lead) + '\n';
    return writePrivateFile(path, bytes);
}
