// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "outcome.h"

#include <functional>
#include <optional>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Reading and writing the user's own files: the data file, the sound switch, the contacts an
// import reads and the calendar an export writes. Every failure comes with its reason in French
// (systemerror.h), and a failed write never costs the old file.

// No file Kelbo reads keeps more than this many bytes.
constexpr qint64 MaxFileBytes = 64 * 1024 * 1024;

// Creates folder and the missing folders above it, each private (0700 whatever the umask); an
// existing folder is left as it is.
Outcome<> makePrivateFolder(const QString &folder);

// Writes bytes at path as a whole: into a new file beside it, every write checked, synced to the
// disk, then renamed over the old one, so that on any failure the old file stays as it was and
// nothing is left beside it. A link is written through, the new file beside its target. The
// folder is created (0700) when missing. A new file is private (0600); a replaced one keeps its
// mode and group, and its owner when run as root. The new file's name is one of Kelbo's own
// (".Kelbconf.ini.kelbo-0123456789abcdef.tmp"), which removeLeftoverCopies recognises.
Outcome<> writePrivateFile(const QString &path, const QByteArray &bytes);

// Writes what the user asked to have written at path (an export): a regular file, or a new one,
// by writePrivateFile. Any other existing target (a FIFO, a character device, a terminal) is
// written in place with plain checked writes, as a shell's redirection would; a folder or a
// socket is refused. A path that names one of the process's open descriptors (openDescriptorOf)
// is that descriptor, written where it stands: whatever file it leads to is never replaced.
Outcome<> writeOutputFile(const QString &path, const QByteArray &bytes);

// The open descriptor path stands for: "-" is standard output; "/dev/stdin", "/dev/stdout",
// "/dev/stderr", "/dev/fd/N", "/proc/self/fd/N" and "/proc/PID/fd/N" of this process, or a link
// that leads to one of them, are descriptor N. Nothing for any other path.
std::optional<int> openDescriptorOf(const QString &path);

// Reads a whole regular file, symbolic links followed. A FIFO, a device or a folder is refused
// without blocking; so is a file that holds more than maxBytes, counted on what is read.
Outcome<QByteArray> readDataFile(const QString &path, qint64 maxBytes = MaxFileBytes);

// Reads what the user named as input piece by piece, handing each piece to take, which returns
// how many bytes the caller keeps so far: a regular file, a FIFO or pipe (read to its end), or
// standard input when path is "-". A device, a socket or a folder is refused. The reading stops
// with "fichier trop grand" once the caller keeps more than maxKept bytes, whatever the file's
// own size. The result holds no bytes.
Outcome<QByteArray> readInput(const QString &path, qint64 maxKept,
                              const std::function<qint64(QByteArrayView)> &take);

// Removes the new files that writes of path left behind when they were killed before their
// rename, in the folder writePrivateFile really writes (that of a link's target): only files named
// as it names them, regular, of this user, with no other name, and older than minAgeSeconds, so
// that a write under way and every file of the user's own ("Kelbconf.ini.backup") are left alone.
void removeLeftoverCopies(const QString &path, qint64 minAgeSeconds = 60);

// The path of standard input for readInput.
inline const QString StandardInput = QStringLiteral("-");
