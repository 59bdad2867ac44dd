// SPDX-License-Identifier: GPL-3.0-or-later
#include "instancepaths.h"

#include "files/systemerror.h"
#include "protocol.h"

#include <cerrno>
#include <fcntl.h>
#include <pwd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A file descriptor closed when it goes.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// Why path, which could not be opened as a folder, is not one.
QString notAFolder(const QString &path, int error)
{
    struct stat info {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISLNK(info.st_mode))
            return QStringLiteral("%1 est un lien symbolique, pas un dossier").arg(path);
        if (!S_ISDIR(info.st_mode))
            return QStringLiteral("%1 n'est pas un dossier").arg(path);
    }
    return QStringLiteral("impossible d'utiliser le dossier %1 : %2")
        .arg(path, systemErrorText(error));
}

// Why the file at name in the folder open as folder cannot be one of Kelbo's there; empty when
// there is nothing at that name, or a file of the kind Kelbo makes (a socket left by a Kelbo that
// died, for the socket). A link or a folder is left alone, and the caller looks elsewhere.
QString inTheWay(int folder, const QString &path, bool socket)
{
    struct stat info {
    };
    const QByteArray name = QFile::encodeName(path.mid(path.lastIndexOf(u'/') + 1));
    if (::fstatat(folder, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        const int error = errno;
        return error == ENOENT ? QString()
                               : QStringLiteral("impossible d'utiliser %1 : %2")
                                     .arg(path, systemErrorText(error));
    }
    if (S_ISREG(info.st_mode) || (socket && S_ISSOCK(info.st_mode)))
        return {};
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("%1 est un lien symbolique").arg(path);
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("%1 est un dossier").arg(path);
    return QStringLiteral("%1 n'est pas un fichier ordinaire").arg(path);
}

// Why paths.folder cannot hold the lock and the socket of paths; empty when it can. What is
// judged is the folder as opened, never through a link, so that it cannot be swapped between the
// check and the look at the files in it.
QString unusable(const InstancePaths &paths)
{
    const QByteArray name = QFile::encodeName(paths.folder);
    // O_PATH: a folder of another user that cannot be read is still told apart from a missing one.
    const Descriptor folder(
        ::open(name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folder.get() < 0)
        return notAFolder(paths.folder, errno);
    struct stat info {
    };
    if (::fstat(folder.get(), &info) != 0)
        return QStringLiteral("impossible d'utiliser le dossier %1 : %2")
            .arg(paths.folder, systemErrorText(errno));
    if (info.st_uid != ::geteuid())
        return QStringLiteral("le dossier %1 appartient à un autre utilisateur").arg(paths.folder);
    // Another user who may enter or write in it could put a lock and a socket of their own there
    // and answer in Kelbo's place.
    if ((info.st_mode & 0777) != 0700)
        return QStringLiteral("le dossier %1 n'est pas réservé à son propriétaire (droits %2 au "
                              "lieu de 700)")
            .arg(paths.folder)
            .arg(info.st_mode & 0777, 3, 8, QChar(u'0'));
    for (const QString &problem :
         {inTheWay(folder.get(), paths.lock, false), inTheWay(folder.get(), paths.claim, false),
          inTheWay(folder.get(), paths.socket, true)})
        if (!problem.isEmpty())
            return problem;
    if (const qsizetype length = QFile::encodeName(paths.socket).size();
        length > longestLocalSocketPath())
        return QStringLiteral("impossible d'ouvrir %1 : chemin trop long pour un socket local "
                              "(%2 octets, %3 au plus)")
            .arg(paths.socket)
            .arg(length)
            .arg(longestLocalSocketPath());
    return {};
}

// Makes the folder at name and the missing ones above it, each private whatever the umask; a
// folder that is there already is left as it is. False with errno set when one cannot be made.
bool makePrivateFolder(const QByteArray &name)
{
    if (::mkdir(name.constData(), 0700) != 0) {
        if (errno == EEXIST)
            return true;
        const qsizetype slash = name.lastIndexOf('/');
        if (errno != ENOENT || slash <= 0 || !makePrivateFolder(name.left(slash)))
            return false;
        if (::mkdir(name.constData(), 0700) != 0)
            return errno == EEXIST;
    }
    // The umask may have taken rights from the owner, even that of reading the folder: give them
    // back, on the folder just made and never through a link.
    return ::fchmodat(AT_FDCWD, name.constData(), 0700, AT_SYMLINK_NOFOLLOW) == 0;
}

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else .cache in the home
// folder; empty when there is no home folder either.
QString cacheFolder()
{
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (cache.startsWith('/'))
        return QDir::cleanPath(QFile::decodeName(cache));
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        const passwd *user = ::getpwuid(::geteuid());
        home = user && user->pw_dir ? QByteArray(user->pw_dir) : QByteArray();
    }
    return home.startsWith('/')
               ? QDir::cleanPath(QFile::decodeName(home) + QStringLiteral("/.cache"))
               : QString();
}

InstancePaths refused(const QString &why)
{
    InstancePaths none;
    none.error = why;
    return none;
}

InstancePaths pathsIn(const QString &folder, const QString &baseName)
{
    const QString base = folder + u'/' + baseName;
    return {folder,
            base + QStringLiteral(".lock"),
            base + QStringLiteral(".lock.claim"),
            base + QStringLiteral(".socket"),
            {}};
}

} // namespace

InstancePaths instancePaths(const QString &dataFolder, MakeFolder make)
{
    const QString baseName = instanceBaseName(dataFolder);
    // The session's own folder, when it is really this user's and private. Any fault sends Kelbo
    // to its own folder below, silently: a session without a usable runtime folder is common.
    const QByteArray session = qgetenv("XDG_RUNTIME_DIR");
    if (session.startsWith('/')) {
        InstancePaths paths = pathsIn(QDir::cleanPath(QFile::decodeName(session)), baseName);
        if (unusable(paths).isEmpty())
            return paths;
    }

    // Otherwise a folder in the user's own cache folder, never in a folder shared with others,
    // where another user could make it first.
    const QString cache = cacheFolder();
    if (cache.isEmpty())
        return refused(QStringLiteral("aucun dossier personnel où placer le verrou"));
    InstancePaths paths = pathsIn(cache + QStringLiteral("/kelbo"), baseName);
    if (make == MakeFolder::Yes && !makePrivateFolder(QFile::encodeName(paths.folder))) {
        const int error = errno;
        return refused(QStringLiteral("impossible de créer le dossier %1 : %2")
                           .arg(paths.folder, systemErrorText(error)));
    }
    if (const QString problem = unusable(paths); !problem.isEmpty())
        return refused(problem);
    return paths;
}

QString instanceBaseName(const QString &dataFolder)
{
    const QByteArray key = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    return QStringLiteral("kelbo-") +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString rendezvousAddress(const QString &dataFolder)
{
    const QFileInfo folder(dataFolder);
    const QString real = folder.canonicalFilePath();
    const QByteArray key =
        (real.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : real).toUtf8();
    return QStringLiteral("@kelbo-%1-").arg(::geteuid()) +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}
