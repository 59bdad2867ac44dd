// SPDX-License-Identifier: GPL-3.0-or-later
#include "privatefile.h"

#include "systemerror.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr mode_t PrivateFolder = 0700;
constexpr mode_t PrivateFile = 0600;
constexpr size_t ChunkBytes = 64 * 1024;

// What a reason says about the system error just met: errno is read at once, before anything
// else can change it.
QString lastError()
{
    const int error = errno;
    return systemErrorText(error != 0 ? error : EIO);
}

Outcome<> failure(const QString &reason)
{
    return {false, reason};
}

// Gives the new file at fd the mode and group of the file it replaces (and its owner when run as
// root, so that a root save never takes a user's file away), or makes it private when there is
// none. A group the user does not belong to cannot be given; the file then keeps the user's.
Outcome<> takeOverAttributes(int fd, const QString &path)
{
    struct stat old {
    };
    if (::stat(QFile::encodeName(path).constData(), &old) != 0) {
        if (errno != ENOENT)
            return failure(lastError());
        if (::fchmod(fd, PrivateFile) != 0)
            return failure(lastError());
        return {true, QString()};
    }
    const bool root = ::geteuid() == 0;
    if (::fchown(fd, root ? old.st_uid : uid_t(-1), old.st_gid) != 0 && root)
        return failure(lastError());
    // After fchown, which clears the set-user-id and set-group-id bits.
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return failure(lastError());
    return {true, QString()};
}

// Closes a descriptor of its own when it goes.
struct Descriptor {
    int fd = -1;
    bool owned = true;
    ~Descriptor()
    {
        if (fd >= 0 && owned)
            ::close(fd);
    }
};

// A temporary copy is named ".<file name>.kelbo-<16 hexadecimal digits>.tmp": a name no person
// would choose, so that the clean-up never takes a file of the user's (a "Kelbconf.ini.backup").
// Long names are cut, so that the copy's name stays within the system's limit.
constexpr int CopyDigits = 16;
constexpr char TemporaryCopySuffix[] = ".tmp";
constexpr qsizetype LongestNamePart = 200;

QByteArray temporaryCopyPrefix(const QString &fileName)
{
    return '.' + QFile::encodeName(fileName).left(LongestNamePart) + ".kelbo-";
}

bool isTemporaryCopy(QByteArrayView name, QByteArrayView prefix)
{
    const qsizetype suffix = qsizetype(sizeof TemporaryCopySuffix - 1);
    if (name.size() != prefix.size() + CopyDigits + suffix || !name.startsWith(prefix) ||
        !name.endsWith(TemporaryCopySuffix))
        return false;
    const QByteArrayView digits = name.sliced(prefix.size(), CopyDigits);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// The file that path names once its links are followed, the last of them possibly dangling: the
// file a write replaces, in the folder it really lives in.
QString finalTarget(const QString &path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    // As many links as the system follows itself.
    for (int hop = 0; hop < 40; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            break;
        QString next = info.symLinkTarget();
        if (next.isEmpty())
            break;
        current = next;
    }
    return current;
}

// Writes all of bytes to fd, going on after a short write: the write that then fails says why.
bool writeAll(int fd, QByteArrayView bytes)
{
    for (qsizetype written = 0; written < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

// Writes into an existing target that is not a regular file, in place, as "cat > target" would.
// What it cannot keep (a device, a pipe) needs no sync; the close is checked all the same.
Outcome<> writeInPlace(const QString &path, const QByteArray &bytes, bool *regular)
{
    Descriptor out{
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY)};
    if (out.fd < 0)
        return failure(lastError());
    struct stat info {
    };
    if (::fstat(out.fd, &info) != 0)
        return failure(lastError());
    // Replaced by a regular file in between: that one is written the careful way.
    if (S_ISREG(info.st_mode)) {
        *regular = true;
        return {true, QString()};
    }
    if (!writeAll(out.fd, bytes))
        return failure(lastError());
    const int fd = std::exchange(out.fd, -1);
    if (::close(fd) != 0 && errno != EINTR)
        return failure(lastError());
    return {true, QString()};
}
} // namespace

// Creates folder and the missing folders above it, each private; an existing folder is left as
// it is.
Outcome<> makePrivateFolder(const QString &folder)
{
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    QStringList missing;
    for (QString path = absolute; !path.isEmpty();) {
        struct stat info {
        };
        if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                return failure(QStringLiteral("impossible de créer le dossier %1 : %2")
                                   .arg(QDir::toNativeSeparators(path), systemErrorText(ENOTDIR)));
            break;
        }
        if (errno != ENOENT)
            return failure(QStringLiteral("impossible de créer le dossier %1 : %2")
                               .arg(QDir::toNativeSeparators(path), lastError()));
        missing.prepend(path);
        const QString parent = QFileInfo(path).path();
        path = parent == path ? QString() : parent;
    }
    for (const QString &path : std::as_const(missing)) {
        const QByteArray name = QFile::encodeName(path);
        // chmod as well: the mode given to mkdir loses what the umask takes away.
        if ((::mkdir(name.constData(), PrivateFolder) != 0 && errno != EEXIST) ||
            ::chmod(name.constData(), PrivateFolder) != 0)
            return failure(QStringLiteral("impossible de créer le dossier %1 : %2")
                               .arg(QDir::toNativeSeparators(path), lastError()));
    }
    return {true, QString()};
}

Outcome<> writePrivateFile(const QString &path, const QByteArray &bytes)
{
    // A link is written through: its target is the file replaced, in the target's folder.
    const QString target = finalTarget(path);
    const QString folderPath = QFileInfo(target).absolutePath();
    const Outcome<> folder = makePrivateFolder(folderPath);
    if (!folder.ok)
        return folder;

    const QByteArray name = QFile::encodeName(target);
    struct stat info {
    };
    if (::stat(name.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return failure(systemErrorText(EISDIR));
        if (::access(name.constData(), W_OK) != 0)
            return failure(lastError());
    }

    // The new file, beside the old one under a name of Kelbo's own (temporaryCopyPrefix), so
    // that removeLeftoverCopies can tell what a killed save left from anything else.
    const QByteArray prefix =
        QFile::encodeName(folderPath) + '/' + temporaryCopyPrefix(QFileInfo(target).fileName());
    QByteArray copy;
    Descriptor out;
    for (int attempt = 0; out.fd < 0 && attempt < 8; ++attempt) {
        copy = prefix +
               QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                   .rightJustified(CopyDigits, '0') +
               TemporaryCopySuffix;
        out.fd = ::open(copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                        PrivateFile);
        if (out.fd < 0 && errno != EEXIST)
            return failure(lastError());
    }
    if (out.fd < 0)
        return failure(lastError());
    const auto cancel = [&copy](const QString &reason) {
        ::unlink(copy.constData());
        return failure(reason);
    };
    const Outcome<> attributes = takeOverAttributes(out.fd, target);
    if (!attributes.ok)
        return cancel(attributes.error);
    // A write can stop short without an error (a full disk, a file size limit); writing the rest
    // then fails with the reason the user needs to read.
    if (!writeAll(out.fd, bytes))
        return cancel(lastError());
    // Synced before the rename: a disk that fails now must not see the old file replaced by one
    // it did not keep.
    if (::fdatasync(out.fd) != 0)
        return cancel(lastError());
    if (::close(std::exchange(out.fd, -1)) != 0 && errno != EINTR)
        return cancel(lastError());
    if (::rename(copy.constData(), name.constData()) != 0)
        return cancel(lastError());
    // The rename itself reaches the disk with the folder.
    Descriptor dir{
        ::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (dir.fd >= 0)
        ::fsync(dir.fd);
    return {true, QString()};
}

Outcome<QByteArray> readDataFile(const QString &path, qint64 maxBytes)
{
    const auto failed = [](const QString &reason) { return Outcome<QByteArray>::failure(reason); };
    // Non-blocking, so that a FIFO cannot hold the program in open(); what was opened is then
    // checked, not the path, which could have changed in between.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return failed(lastError());
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {
    };
    if (::fstat(fd, &info) != 0)
        return failed(lastError());
    if (S_ISDIR(info.st_mode))
        return failed(systemErrorText(EISDIR));
    if (!S_ISREG(info.st_mode))
        return failed(QStringLiteral("ce n'est pas un fichier ordinaire"));

    // The size is counted on what is read: a file can grow, and some report a size of 0.
    QByteArray bytes;
    bytes.reserve(qsizetype(qBound(qint64(0), qint64(info.st_size), maxBytes) + 1));
    char buffer[64 * 1024];
    for (;;) {
        const qint64 room = maxBytes + 1 - bytes.size();
        const ssize_t n = ::read(fd, buffer, size_t(qMin<qint64>(room, qint64(sizeof buffer))));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(lastError());
        if (n == 0)
            break;
        bytes.append(buffer, n);
        if (bytes.size() > maxBytes)
            return failed(systemErrorText(EFBIG));
    }
    return Outcome<QByteArray>::success(bytes);
}

Outcome<> writeOutputFile(const QString &path, const QByteArray &bytes)
{
    // The shell's own descriptor: a file behind it is written where the shell opened it (">>"
    // appends), never replaced.
    if (const std::optional<int> fd = openDescriptorOf(path)) {
        if (!writeAll(*fd, bytes))
            return failure(lastError());
        return {true, QString()};
    }
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return failure(systemErrorText(EISDIR));
        if (S_ISSOCK(info.st_mode))
            return failure(QStringLiteral("c'est une socket, pas un fichier"));
        if (!S_ISREG(info.st_mode)) {
            bool regular = false;
            const Outcome<> written = writeInPlace(path, bytes, &regular);
            if (!regular)
                return written;
        }
    }
    return writePrivateFile(path, bytes);
}

std::optional<int> openDescriptorOf(const QString &path)
{
    if (path == StandardInput)
        return STDOUT_FILENO;
    static const QRegularExpression named(QStringLiteral("^/dev/(stdin|stdout|stderr)$"));
    static const QRegularExpression numbered(
        QStringLiteral("^(?:/dev/fd|/proc/self/fd|/proc/%1/fd)/(\\d{1,9})$").arg(::getpid()));
    QString current = path;
    // Through the links that lead to one of them (/dev/stdout is one to /proc/self/fd/1).
    for (int hop = 0; hop < 40; ++hop) {
        current = QDir::cleanPath(QFileInfo(current).absoluteFilePath());
        if (const QRegularExpressionMatch match = named.match(current); match.hasMatch()) {
            const QString stream = match.captured(1);
            return stream == QLatin1String("stdin")    ? STDIN_FILENO
                   : stream == QLatin1String("stdout") ? STDOUT_FILENO
                                                       : STDERR_FILENO;
        }
        if (const QRegularExpressionMatch match = numbered.match(current); match.hasMatch())
            return match.captured(1).toInt();
        const QFileInfo info(current);
        if (!info.isSymLink())
            return std::nullopt;
        current = info.symLinkTarget();
    }
    return std::nullopt;
}

Outcome<QByteArray> readInput(const QString &path, qint64 maxKept,
                              const std::function<qint64(QByteArrayView)> &take)
{
    const auto failed = [](const QString &reason) { return Outcome<QByteArray>::failure(reason); };
    Descriptor in;
    if (path == StandardInput) {
        in = {STDIN_FILENO, false};
    } else {
        const QByteArray name = QFile::encodeName(path);
        // A FIFO is opened the way a shell would, waiting for its writer; anything else without
        // blocking, so that a device cannot hold the program in open().
        struct stat info {
        };
        const bool fifo = ::stat(name.constData(), &info) == 0 && S_ISFIFO(info.st_mode);
        in.fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (fifo ? 0 : O_NONBLOCK));
        if (in.fd < 0)
            return failed(lastError());
        if (::fstat(in.fd, &info) != 0)
            return failed(lastError());
        if (S_ISDIR(info.st_mode))
            return failed(systemErrorText(EISDIR));
        if (!S_ISREG(info.st_mode) && !S_ISFIFO(info.st_mode))
            return failed(QStringLiteral("ce n'est pas un fichier ordinaire"));
        if (!fifo && S_ISFIFO(info.st_mode))
            ::fcntl(in.fd, F_SETFL, ::fcntl(in.fd, F_GETFL) & ~O_NONBLOCK);
    }
    QByteArray buffer(qsizetype(ChunkBytes), Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), ChunkBytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failed(lastError());
        if (n == 0)
            return Outcome<QByteArray>::success({});
        if (take(QByteArrayView(buffer.constData(), n)) > maxKept)
            return failed(systemErrorText(EFBIG));
    }
}

void removeLeftoverCopies(const QString &path, qint64 minAgeSeconds)
{
    const QString target = finalTarget(path);
    const QByteArray folder = QFile::encodeName(QFileInfo(target).absolutePath());
    const QByteArray prefix = temporaryCopyPrefix(QFileInfo(target).fileName());
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const qint64 now = ::time(nullptr);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!isTemporaryCopy(name, prefix))
            continue;
        struct stat info {
        };
        // Only a file this user's save made: a regular file, not a link, with no other name, old
        // enough that no save still writes it.
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_nlink != 1 || info.st_uid != ::geteuid() ||
            now - info.st_mtime < minAgeSeconds)
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}
