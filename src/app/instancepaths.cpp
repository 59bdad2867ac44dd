// SPDX-License-Identifier: GPL-3.0-or-later
#include "instancepaths.h"

#include "data/systemerror.h"

#include <cerrno>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The result of looking for the instance folder: a usable path with an empty error, or an empty
// path with the reason in error.
struct Folder {
    QString path;
    QString error;
};

// Tries the session's runtime folder first and falls back to "kelbo-<euid>" in the temp folder.
// For example, with euid 1000 and temp folder /tmp the fallback is /tmp/kelbo-1000.
Folder runtimeFolderOf()
{
    // The session's own folder, when it is really this user's.
    const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {
    };
    // Any failed test here falls through to the temp folder: the variable must be set and
    // absolute, and stat, which follows links, must find a directory owned by the effective user.
    if (!session.isEmpty() && session.startsWith('/') && ::stat(session.constData(), &info) == 0 &&
        S_ISDIR(info.st_mode) && info.st_uid == ::geteuid())
        return {QDir::cleanPath(QFile::decodeName(session)), {}};

    // Otherwise a folder of this user's own in the shared temp folder, which anyone may have
    // created first: it must be a real folder (not a link) owned by this user, and private.
    const QString path = QDir::tempPath() + QStringLiteral("/kelbo-%1").arg(::geteuid());
    const QByteArray name = QFile::encodeName(path);
    // EEXIST is accepted because the folder may already be there from an earlier run or another
    // process; the checks below decide whether it can be used.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return {{},
                QStringLiteral("impossible de créer le dossier %1 : %2")
                    .arg(QDir::toNativeSeparators(path), systemErrorText(errno))};
    // lstat rather than stat, so that a symbolic link is seen as a link and then refused by the
    // S_ISDIR test.
    if (::lstat(name.constData(), &info) != 0)
        return {{},
                QStringLiteral("impossible d'utiliser le dossier %1 : %2")
                    .arg(QDir::toNativeSeparators(path), systemErrorText(errno))};
    if (!S_ISDIR(info.st_mode))
        return {{}, QStringLiteral("%1 n'est pas un dossier").arg(QDir::toNativeSeparators(path))};
    if (info.st_uid != ::geteuid())
        return {{},
                QStringLiteral("le dossier %1 appartient à un autre utilisateur")
                    .arg(QDir::toNativeSeparators(path))};
    // chmod runs only when group or other bits are set. A mode of 0755 gives 055, which is
    // non-zero, so the folder is reset to 0700.
    if ((info.st_mode & 077) != 0 && ::chmod(name.constData(), 0700) != 0)
        return {{},
                QStringLiteral("impossible de rendre le dossier %1 privé : %2")
                    .arg(QDir::toNativeSeparators(path), systemErrorText(errno))};
    return {path, {}};
}

} // namespace

// error may be null. When it is not, it is always overwritten, and left empty on success.
QString instanceFolder(QString *error)
{
    const Folder folder = runtimeFolderOf();
    if (error)
        *error = folder.error;
    return folder.path;
}

QString instanceBaseName(const QString &dataFolder)
{
    // The key is the cleaned absolute path, with relative paths taken from the current directory,
    // so "data/../data" and "data" give the same name.
    const QByteArray key = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    // The first 24 hex digits are 12 bytes of the SHA-256, so the name is always 30 characters.
    return QStringLiteral("kelbo-") +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString instanceSocketPath(const QString &dataFolder)
{
    // The reason is dropped. An empty folder gives an empty path, which ReloadRequest::ask answers
    // with NotRunning. The name built here matches the ".socket" path that SingleInstance listens
    // on.
    const QString folder = instanceFolder(nullptr);
    return folder.isEmpty()
               ? QString()
               : folder + u'/' + instanceBaseName(dataFolder) + QStringLiteral(".socket");
}
