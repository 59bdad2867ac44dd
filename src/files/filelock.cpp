// SPDX-License-Identifier: GPL-3.0-or-later
#include "filelock.h"

#include "privatefile.h"
#include "systemerror.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>
#include <unistd.h>

namespace
{
// The pause between two tries while another holder keeps the lock: 20 ms, written in nanoseconds
// for nanosleep's timespec.
constexpr long PollNs = 20 * 1000 * 1000;
} // namespace

FileLock::FileLock(const QString &path, const QString &what, int waitMs,
                   const std::function<void()> &waiting)
{
    // A folder that cannot be made leaves the lock not held and not busy, with the folder's reason
    // as error().
    const Outcome<> folder = makePrivateFolder(QFileInfo(path).absolutePath());
    if (!folder.ok) {
        m_error = folder.error;
        return;
    }
    // Never through a link: the lock file is created here, private, or opened as it is.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("impossible de créer le verrou %1 : %2")
                      .arg(path, systemErrorText(errno));
        return;
    }
    // The wait is counted from here, once the lock file is open, so waitMs bounds only the polling
    // below.
    const QDeadlineTimer deadline(waitMs);
    bool told = false;
    for (;;) {
        // Non-blocking, so that each try returns at once and the deadline can end the wait.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        const int error = errno;
        // A signal cut the try short; it is made again at once, without a pause or a deadline
        // check.
        if (error == EINTR)
            continue;
        // The descriptor is closed on every failure, so a lock that is not held keeps no
        // descriptor open.
        if (error != EWOULDBLOCK || deadline.hasExpired()) {
            ::close(fd);
            m_busy = error == EWOULDBLOCK;
            if (!m_busy)
                m_error = QStringLiteral("impossible de verrouiller %1 : %2")
                              .arg(what, systemErrorText(error));
            return;
        }
        // told limits waiting to one call, however many pauses follow.
        if (!told && waiting) {
            told = true;
            waiting();
        }
        const timespec pause{0, PollNs};
        ::nanosleep(&pause, nullptr);
    }
}

FileLock::~FileLock()
{
    release();
}

void FileLock::release()
{
    // Calling this twice, or after a failed constructor, does nothing, since m_fd is then -1.
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
