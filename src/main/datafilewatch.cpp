// SPDX-License-Identifier: GPL-3.0-or-later
#include "datafilewatch.h"

#include "files/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <sys/stat.h>

DataFileWatch::DataFileWatch(QObject *parent) : QObject(parent)
{
    m_quiet.setSingleShot(true);
    connect(&m_quiet, &QTimer::timeout, this, &DataFileWatch::look);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &DataFileWatch::somethingMoved);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this,
            &DataFileWatch::somethingMoved);
}

void DataFileWatch::start(const QString &path)
{
    const QFileInfo info(path);
    m_folder = info.absolutePath();
    m_name = info.fileName();
    if (!m_noted)
        m_read = signatureOf(currentPath());
    m_started = true;
    watchPaths();
    somethingMoved();
}

void DataFileWatch::noteReading(const QString &path)
{
    m_read = signatureOf(path);
    m_noted = true;
}

void DataFileWatch::recheck()
{
    somethingMoved();
}

bool DataFileWatch::isConflictCopy(const QString &name, const QString &dataFileName)
{
    // Syncthing: "<base>.sync-conflict-<date>-<time>-<device>.ini"; Nextcloud and Dropbox:
    // "<base> (conflicted copy <date> <time>).ini", "<base> (Marie's conflicted copy <date>).ini";
    // older ownCloud and Nextcloud clients: "<base>_conflict-<date>-<time>.ini".
    const QString base = QFileInfo(dataFileName).completeBaseName();
    const QRegularExpression copy(
        QStringLiteral(
            "^%1([. ].*(sync-conflict|conflicted copy)|_conflict-\\d{8}-\\d{6}).*\\.ini$")
            .arg(QRegularExpression::escape(base)),
        QRegularExpression::CaseInsensitiveOption);
    return copy.match(name).hasMatch();
}

DataFileWatch::Signature DataFileWatch::signatureOf(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    constexpr qint64 NsPerSecond = 1000000000;
    return {true,
            qint64(info.st_dev),
            qint64(info.st_ino),
            qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * NsPerSecond + info.st_mtim.tv_nsec,
            qint64(info.st_ctim.tv_sec) * NsPerSecond + info.st_ctim.tv_nsec};
}

// The data file as it is named now: a copy renamed over it may spell its name otherwise.
QString DataFileWatch::currentPath() const
{
    return findFileIgnoringCase(m_folder, m_name);
}

// An event on the file or in its folder: the look waits until they have been quiet for a moment,
// but no longer than LongestWaitMs after the first of them.
void DataFileWatch::somethingMoved()
{
    if (!m_started)
        return;
    if (!m_quiet.isActive())
        m_burst.start();
    const qint64 left = LongestWaitMs - m_burst.elapsed();
    m_quiet.start(int(qBound(qint64(0), left, qint64(QuietMs))));
}

void DataFileWatch::look()
{
    m_quiet.stop();
    watchPaths();
    const QStringList copies = newConflictCopies();
    if (!copies.isEmpty())
        emit conflictCopiesFound(copies);
    if (signatureOf(currentPath()) != m_read)
        emit changed();
}

// The folder, and the file itself for the writes made in place. A file renamed over the old one
// is another file: its watch is set anew at every look. A data file that is a link into a synced
// folder is watched there too, where the sync tool renames and leaves its copies, also while the
// link's target is not there yet. The folder above the data folder is watched as well, so that a
// data folder replaced by a link (to a synced folder) is followed to its new place.
void DataFileWatch::watchPaths()
{
    QStringList folders{m_folder, QFileInfo(m_folder).absolutePath()};
    const QString path = currentPath();
    const QString linked = linkedFile();
    if (!linked.isEmpty())
        folders.append(QFileInfo(linked).absolutePath());
    QStringList wanted;
    for (QString folder : folders) {
        // A folder not made yet: the nearest one above tells when it comes.
        while (!QFileInfo(folder).isDir() && QFileInfo(folder).absolutePath() != folder)
            folder = QFileInfo(folder).absolutePath();
        if (QFileInfo(folder).isDir() && !wanted.contains(folder))
            wanted.append(folder);
    }
    // A watch follows the folder it was set on: a folder replaced under the same name (by a link,
    // by a new folder) is watched anew.
    QHash<QString, FolderId> ids;
    for (const QString &folder : std::as_const(wanted))
        ids.insert(folder, folderIdOf(folder));
    for (const QString &folder : m_watcher.directories()) {
        if (!wanted.contains(folder) || ids.value(folder) != m_folderIds.value(folder))
            m_watcher.removePath(folder);
    }
    for (const QString &folder : std::as_const(wanted)) {
        if (!m_watcher.directories().contains(folder))
            m_watcher.addPath(folder);
    }
    m_folderIds = ids;
    // The watch stays on the same file between looks, so that no write in place goes unseen.
    const Signature now = signatureOf(path);
    const bool sameFile = now.exists && now.device == m_watched.device &&
                          now.inode == m_watched.inode && m_watcher.files() == QStringList{path};
    if (sameFile)
        return;
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    m_watched = now;
    if (now.exists)
        m_watcher.addPath(path);
}

DataFileWatch::FolderId DataFileWatch::folderIdOf(const QString &folder)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0)
        return {};
    return {qint64(info.st_dev), qint64(info.st_ino)};
}

// The file the data file links to, when it lies in another folder (a synced one); empty
// otherwise. A link whose target is not there yet counts: its folder is where the file will come.
QString DataFileWatch::linkedFile() const
{
    QString target = currentPath();
    for (int hop = 0; hop < 40 && QFileInfo(target).isSymLink(); ++hop)
        target = QFileInfo(target).symLinkTarget();
    if (target == currentPath())
        return QString();
    const QString real = QFileInfo(target).canonicalFilePath();
    if (!real.isEmpty())
        target = real;
    if (QFileInfo(target).absolutePath() == QFileInfo(m_folder).canonicalFilePath())
        return QString();
    return target;
}

// The conflict copies beside the data file (and beside the file a link points to) not named yet.
// Copies beside the data file are named by their name, others by their path.
QStringList DataFileWatch::newConflictCopies()
{
    struct Place {
        QString folder;
        QString dataFileName;
    };
    QList<Place> places{{m_folder, m_name}};
    const QString linked = linkedFile();
    if (!linked.isEmpty())
        places.append({QFileInfo(linked).absolutePath(), QFileInfo(linked).fileName()});

    QStringList found;
    for (const Place &place : places) {
        const QDir folder(place.folder);
        const QStringList entries = folder.entryList(QDir::Files | QDir::Hidden, QDir::Name);
        for (const QString &entry : entries) {
            if (!isConflictCopy(entry, place.dataFileName))
                continue;
            const QString shown =
                place.folder == m_folder ? entry : QDir::toNativeSeparators(folder.filePath(entry));
            if (!m_named.contains(shown)) {
                m_named.insert(shown);
                found.append(shown);
            }
        }
    }
    found.sort(Qt::CaseInsensitive);
    return found;
}
