// SPDX-License-Identifier: GPL-3.0-or-later
#include "conflictcopies.h"

#include "data/lastpass.h"
#include "files/privatefile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{
// Name of the record file, kept in the same folder as the last-pass day file or its fallback.
constexpr auto FileName = "conflict-copies";
// A line per copy: its size, its modification time (ms since 1970) and its path, in UTF-8.
constexpr qint64 MaxBytes = 1024 * 1024;

QString besideLastPass(const QString &lastPass)
{
    return QFileInfo(lastPass).dir().filePath(QLatin1String(FileName));
}
} // namespace

ToldConflictCopies::ToldConflictCopies(const QString &path, const QString &fallbackPath)
    : m_path(path), m_fallbackPath(fallbackPath)
{
}

QString ToldConflictCopies::defaultPath()
{
    return besideLastPass(lastPassPath());
}

QString ToldConflictCopies::defaultFallbackPath()
{
    return besideLastPass(lastPassFallbackPath());
}

bool ToldConflictCopies::copyNow(const QString &path, Copy *copy)
{
    const QFileInfo info(path);
    // A path that is missing or is not a regular file has no state, so it is never reported as
    // told and never remembered.
    if (!info.isFile())
        return false;
    *copy = {info.size(), info.lastModified().toMSecsSinceEpoch()};
    return true;
}

QHash<QString, ToldConflictCopies::Copy> ToldConflictCopies::known() const
{
    QHash<QString, Copy> copies;
    // The fallback file is read first and the main file second, so for a path listed in both, the
    // main file's entry wins.
    for (const QString &path : {m_fallbackPath, m_path}) {
        const Outcome<QByteArray> file = readDataFile(path, MaxBytes);
        if (!file.ok)
            continue;
        for (const QByteArray &line : file.value.split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            // Lines with fewer than three fields are skipped, including the empty one after the
            // last newline.
            if (fields.size() < 3)
                continue;
            bool sizeRead = false;
            bool timeRead = false;
            const Copy copy{fields.at(0).toLongLong(&sizeRead), fields.at(1).toLongLong(&timeRead)};
            // The path is whatever follows the two numbers and their two spaces, so a path with
            // blanks survives: in "12 1700 /a b.ini", mid(2 + 4 + 2) gives "/a b.ini".
            if (sizeRead && timeRead)
                copies.insert(
                    QString::fromUtf8(line.mid(fields.at(0).size() + fields.at(1).size() + 2)),
                    copy);
        }
    }
    return copies;
}

bool ToldConflictCopies::told(const QString &path) const
{
    Copy now;
    if (!copyNow(path, &now))
        return false;
    const QHash<QString, Copy> copies = known();
    const auto found = copies.constFind(path);
    // Told only when both the recorded size and the recorded modification time match the file now;
    // any change makes it new again.
    return found != copies.cend() && *found == now;
}

// A file the state folder cannot take goes to the cache location; failing both, a copy is only
// named again at the next start.
void ToldConflictCopies::remember(const QStringList &paths)
{
    // Starts from every known copy, so earlier records are kept alongside the new ones.
    QHash<QString, Copy> copies = known();
    for (const QString &path : paths) {
        Copy now;
        if (copyNow(path, &now))
            copies.insert(path, now);
    }
    QByteArray bytes;
    for (auto copy = copies.cbegin(); copy != copies.cend(); ++copy) {
        Copy now;
        // Entries whose file is gone are dropped. The recorded size and time are written, not the
        // current ones.
        if (copyNow(copy.key(), &now))
            bytes += QByteArray::number(copy->size) + ' ' + QByteArray::number(copy->modifiedMs) +
                     ' ' + copy.key().toUtf8() + '\n';
    }
    removeLeftoverCopies(m_path);
    // Once the main file is written, the fallback is removed so that its older record cannot be
    // read again.
    if (writePrivateFile(m_path, bytes).ok) {
        QFile::remove(m_fallbackPath);
        return;
    }
    // The fallback file is written only when the main file could not be.
    removeLeftoverCopies(m_fallbackPath);
    const Outcome<> fallback = writePrivateFile(m_fallbackPath, bytes);
    if (!fallback.ok)
        qWarning("%s",
                 qPrintable(QStringLiteral("Impossible de noter les copies en conflit déjà "
                                           "signalées dans %1 : %2.")
                                .arg(QDir::toNativeSeparators(m_fallbackPath), fallback.error)));
}
