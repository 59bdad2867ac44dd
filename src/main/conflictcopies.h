// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The sync tools' conflict copies the user has been told of, kept from one run to the next in a
// small private file beside the day of the last pass (data/lastpass.h), so that a copy is named
// once, and again only when it changes (a new conflict over it). A copy is known by its path,
// its size and its modification time. When the state folder cannot take the file, it goes to
// Kelbo's folder in the cache location, as the day does; both are read.
class ToldConflictCopies
{
public:
    explicit ToldConflictCopies(const QString &path = defaultPath(),
                                const QString &fallbackPath = defaultFallbackPath());

    // $XDG_STATE_HOME/kelbo/conflict-copies, and its place in the cache location.
    static QString defaultPath();
    static QString defaultFallbackPath();

    // Whether the copy at path was told of as it is now.
    bool told(const QString &path) const;
    // The copies at paths have been told of; copies that are gone are forgotten.
    void remember(const QStringList &paths);

private:
    struct Copy {
        qint64 size = 0;
        qint64 modifiedMs = 0;
        friend bool operator==(const Copy &, const Copy &) = default;
    };
    static bool copyNow(const QString &path, Copy *copy);
    QHash<QString, Copy> known() const;

    QString m_path;
    QString m_fallbackPath;
};
