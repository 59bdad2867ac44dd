// SPDX-License-Identifier: GPL-3.0-or-later
#include "privatefile.h"

#include "systemerror.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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

SaveResult failure(const QString &reason)
{
    return {false, reason};
}

// Gives the new file at fd the mode and group of the file it replaces (and its owner when run as
// root, so that a root save never takes a user's file away), or makes it private when there is
// none. A group the user does not belong to cannot be given; the file then keeps the user's.
SaveResult takeOverAttributes(int fd, const QString &path)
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
SaveResult writeInPlace(const QString &path, const QByteArray &bytes, bool *regular)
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
SaveResult makePrivateFolder(const QString &folder)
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

SaveResult writePrivateFile(const QString &path, const QByteArray &bytes)
{
    const SaveResult folder = makePrivateFolder(QFileInfo(path).absolutePath());
    if (!folder.ok)
        return folder;

    // QSaveFile refuses a folder, or a file it cannot write, with reasons of its own in English:
    // ask first.
    const QByteArray name = QFile::encodeName(path);
    struct stat info {
    };
    if (::stat(name.constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return failure(systemErrorText(EISDIR));
        if (::access(name.constData(), W_OK) != 0)
            return failure(lastError());
    }

    QSaveFile file(path);
    // Never fall back to writing over the old file in place: it must survive any failure.
    file.setDirectWriteFallback(false);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return failure(lastError());
    const int fd = file.handle();
    const auto cancel = [&file](const QString &reason) {
        file.cancelWriting();
        return failure(reason);
    };
    const SaveResult attributes = takeOverAttributes(fd, path);
    if (!attributes.ok)
        return cancel(attributes.error);
    // Written here rather than through QSaveFile, so that errno is that of the failing write. A
    // write can stop short without an error (a full disk, a file size limit); writing the rest
    // then fails with the reason the user needs to read.
    if (!writeAll(fd, bytes))
        return cancel(lastError());
    // QSaveFile::commit() ignores the result of its own sync: a disk that fails now would still
    // see the old file replaced by one it did not keep.
    if (::fdatasync(fd) != 0)
        return cancel(lastError());
    errno = 0;
    if (!file.commit())
        return failure(lastError());
    return {true, QString()};
}

ReadResult readDataFile(const QString &path, qint64 maxBytes)
{
    const auto failed = [](const QString &reason) { return ReadResult{false, {}, reason}; };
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
    return {true, bytes, QString()};
}

SaveResult writeOutputFile(const QString &path, const QByteArray &bytes)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            return failure(systemErrorText(EISDIR));
        if (S_ISSOCK(info.st_mode))
            return failure(QStringLiteral("c'est une socket, pas un fichier"));
        if (!S_ISREG(info.st_mode)) {
            bool regular = false;
            const SaveResult written = writeInPlace(path, bytes, &regular);
            if (!regular)
                return written;
        }
    }
    return writePrivateFile(path, bytes);
}

ReadResult readInput(const QString &path, qint64 maxKept,
                     const std::function<qint64(QByteArrayView)> &take)
{
    const auto failed = [](const QString &reason) { return ReadResult{false, {}, reason}; };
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
            return {true, {}, QString()};
        if (take(QByteArrayView(buffer.constData(), n)) > maxKept)
            return failed(systemErrorText(EFBIG));
    }
}

void removeLeftoverCopies(const QString &path, qint64 minAgeSeconds)
{
    const QFileInfo file(path);
    const QString prefix = file.fileName() + u'.';
    QDir folder(file.absolutePath());
    const QStringList names = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = ::time(nullptr);
    for (const QString &name : names) {
        // QSaveFile's new file: the file's name, a dot and six letters or digits.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        const QStringView tail = QStringView(name).sliced(prefix.size());
        if (!std::all_of(tail.begin(), tail.end(), [](QChar c) {
                return c.isDigit() || (c.unicode() < 0x80 && c.isLetter());
            }))
            continue;
        const QByteArray entry = QFile::encodeName(folder.filePath(name));
        struct stat info {
        };
        if (::lstat(entry.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
            info.st_uid != ::geteuid() || now - info.st_mtime < minAgeSeconds)
            continue;
        ::unlink(entry.constData());
    }
}
