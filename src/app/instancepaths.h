// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where a running Kelbo keeps its lock and its socket, for the desktop program and for the
// command-line modes that talk to it.

// The folder for the lock and the socket: $XDG_RUNTIME_DIR when it is a folder of this user,
// otherwise "kelbo-<uid>" in the temp folder, created private. Empty, with the reason in error,
// when that folder cannot be used (it belongs to someone else, or is not a folder).
QString instanceFolder(QString *error);

// The name shared by the lock and the socket of a data folder: "kelbo-" and a key of its
// absolute path.
QString instanceBaseName(const QString &dataFolder);

// The socket of the Kelbo of dataFolder; empty when there is no usable folder for it.
QString instanceSocketPath(const QString &dataFolder);
