// SPDX-License-Identifier: GPL-3.0-or-later
#include "dataaccess.h"

#include "systemerror.h"

#include <cerrno>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// "<what> <path> : <reason>." with the reason for errorNumber in French.
QString problem(const char *what, const QString &path, int errorNumber)
{
    return QStringLiteral("%1 %2 : %3.")
        .arg(QString::fromUtf8(what), QDir::toNativeSeparators(path), systemErrorText(errorNumber));
}

// Why the folder cannot take a new file (a save writes a new file beside the old one and then
// renames it), or empty.
QString folderProblem(const QString &folder)
{
    const QByteArray name = QFile::encodeName(folder);
    struct stat info {
    };
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            return problem("Impossible d'utiliser le dossier", folder, error);
        // A save creates the missing folder: the nearest existing path above must be a folder
        // that lets it.
        QString above = QDir::cleanPath(folder);
        do {
            above = QDir::cleanPath(above + QStringLiteral("/.."));
        } while (above != QStringLiteral("/") && !QFile::exists(above));
        const QByteArray aboveName = QFile::encodeName(above);
        if (::stat(aboveName.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            return problem("Impossible de créer le dossier", folder, ENOTDIR);
        if (::access(aboveName.constData(), W_OK | X_OK) != 0)
            return problem("Impossible de créer le dossier", folder, errno);
        return {};
    }
    if (!S_ISDIR(info.st_mode))
        return problem("Impossible d'utiliser le dossier", folder, ENOTDIR);
    if (::access(name.constData(), W_OK | X_OK) != 0)
        return problem("Impossible d'écrire dans le dossier", folder, errno);
    return {};
}
} // namespace

DataAccess checkDataAccess(const QString &folder, const QString &file)
{
    DataAccess access;
    access.writeProblem = folderProblem(folder);

    const QByteArray name = QFile::encodeName(file);
    struct stat info {
    };
    if (::stat(name.constData(), &info) != 0) {
        // Missing: a first run. Any other failure (a folder that cannot be searched) hides a file
        // that may well be there.
        const int error = errno;
        if (error != ENOENT && error != ENOTDIR)
            access.readProblem = problem("Impossible de lire le fichier", file, error);
        return access;
    }
    if (S_ISDIR(info.st_mode))
        access.readProblem = problem("Impossible de lire le fichier", file, EISDIR);
    else if (::access(name.constData(), R_OK) != 0)
        access.readProblem = problem("Impossible de lire le fichier", file, errno);
    // A save replaces the file, which it refuses to do for a file that may not be written.
    if (access.writeProblem.isEmpty() && !S_ISDIR(info.st_mode) &&
        ::access(name.constData(), W_OK) != 0)
        access.writeProblem = problem("Impossible d'écrire le fichier", file, errno);
    return access;
}
