// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

// Notices that another program changed the data file: a sync tool that renames a new copy over
// it, an editor that writes it in place, another Kelbo that saves it. The file and its folder are
// both watched, since a rename over the file ends the watch on the old one. A change is reported
// once the file has been quiet for a moment, so that a burst of writes or a file written in
// several pieces is read once, whole; and only when the file is no longer the one last read
// (device, inode, size, change and modification times), so that a save's own lock and temporary
// files, or a write of the same file, report nothing.
//
// It also notices the conflict copies that sync tools leave beside the file when two machines
// changed it at once ("Kelbconf.sync-conflict-20261213-101010-ABCDEF.ini",
// "Kelbconf (conflicted copy 2026-12-13 101010).ini", "Kelbconf_conflict-20261213-101010.ini"),
// and names each of them once in a run.
class DataFileWatch : public QObject
{
    Q_OBJECT

public:
    // How long the file must stay quiet before it is looked at.
    static constexpr int QuietMs = 400;
    // The longest a stream of changes that never goes quiet puts off the look.
    static constexpr int LongestWaitMs = 1500;

    explicit DataFileWatch(QObject *parent = nullptr);

    // Starts watching the data file at path (found whatever the case of its name, as
    // dataFilePath() finds it), and looks once it is quiet: a change since the last
    // noteReading() (or from now on when none was noted), and the conflict copies already there,
    // are reported as later ones are.
    void start(const QString &path);

    // The data file at path is about to be read: what it is now is known to the reader, and only
    // a later change is reported.
    void noteReading(const QString &path);

    // Looks again once the file is quiet, as after a change.
    void recheck();

    // Whether name, beside the data file named dataFileName, is a sync tool's conflict copy of it.
    static bool isConflictCopy(const QString &name, const QString &dataFileName);

signals:
    // The data file is no longer the one last read (it may be gone, empty or unreadable).
    void changed();
    // Conflict copies not named before in this run, by file name.
    void conflictCopiesFound(const QStringList &names);

private:
    // What tells one state of the file from another without reading it.
    struct Signature {
        bool exists = false;
        qint64 device = 0;
        qint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;
        friend bool operator==(const Signature &, const Signature &) = default;
    };
    static Signature signatureOf(const QString &path);
    // Which folder a path leads to.
    struct FolderId {
        qint64 device = 0;
        qint64 inode = 0;
        friend bool operator==(const FolderId &, const FolderId &) = default;
    };
    static FolderId folderIdOf(const QString &folder);

    QString currentPath() const;
    QString linkedFile() const;
    void somethingMoved();
    void look();
    void watchPaths();
    QStringList newConflictCopies();

    QString m_folder;
    QString m_name;
    bool m_started = false;
    bool m_noted = false;                 // a reading was noted
    Signature m_read;                     // the file as last read
    Signature m_watched;                  // the file the watch is on
    QHash<QString, FolderId> m_folderIds; // the folders the watches are on
    QSet<QString> m_named;
    QFileSystemWatcher m_watcher{this};
    QTimer m_quiet{this};
    QElapsedTimer m_burst; // since the first change not yet looked at
};
