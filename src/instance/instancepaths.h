// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where a running Kelbo keeps its lock and its socket, for the desktop program and for the
// command-line modes that talk to it.

struct InstancePaths {
    QString folder; // empty when no folder can be used; error then says why
    QString lock;
    QString claim; // held only while a start takes the lock and starts listening
    QString socket;
    QString error;
};

// Whether instancePaths() may make the fallback folder: a start that will listen does, a client
// looking for a running Kelbo does not (no folder, no Kelbo).
enum class MakeFolder { Yes, No };

// The lock, claim and socket of the Kelbo of dataFolder. They live in $XDG_RUNTIME_DIR when it is
// a real folder of this user, private (no right for group or others), with nothing but Kelbo's
// own files at their names and short enough for a socket address; otherwise in "kelbo" in the
// user's cache folder ($XDG_CACHE_HOME, by default ~/.cache), made private, and refused with the
// reason in French when it is not a private folder of this user.
InstancePaths instancePaths(const QString &dataFolder, MakeFolder make);

// The name shared by the lock and the socket of a data folder: "kelbo-" and a key of its
// absolute path.
QString instanceBaseName(const QString &dataFolder);

// The abstract socket address (protocol.h) that the running Kelbo of dataFolder holds besides its
// socket file: "@kelbo-<user id>-" and a key of the folder's real path. It depends on nothing of
// the environment (XDG_RUNTIME_DIR, XDG_CACHE_HOME), so that two starts from different
// environments find each other; only one process can hold it, and the system lets it go when that
// process ends, however it ends.
QString rendezvousAddress(const QString &dataFolder);
