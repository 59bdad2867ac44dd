// SPDX-License-Identifier: GPL-3.0-or-later
#include "lastpass.h"

#include <QDir>

namespace
{
// More than a day and its line end: not a file this program wrote.
constexpr qint64 MaxBytes = 64;
} // namespace

QString lastPassPath()
{
    // A relative or empty value is ignored, and the home-based default is used instead.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/kelbo/last-pass");
}

QString lastPassFallbackPath()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/kelbo/last-pass");
}

QDate readLastPass(const QString &path)
{
    // Read with the 64-byte limit; any read failure gives an invalid date.
    const Outcome<QByteArray> file = readDataFile(path, MaxBytes);
    if (!file.ok)
        return {};
    // trimmed() drops the line end before the ISO parse; any other content gives an invalid date.
    return QDate::fromString(QString::fromLatin1(file.value.trimmed()), Qt::ISODate);
}

Outcome<> recordLastPass(const QString &path, const QDate &day)
{
    // Leftover copies beside the file are removed before the new write.
    removeLeftoverCopies(path);
    // Ten ISO characters and a line end: 11 bytes, well within MaxBytes.
    return writePrivateFile(path, day.toString(Qt::ISODate).toLatin1() + '\n');
}
