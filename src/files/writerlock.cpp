// SPDX-License-Identifier: GPL-3.0-or-later
#include "writerlock.h"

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
constexpr long PollNs = 20 * 1000 * 1000;
} // namespace

QString WriterLock::lockPath(const QString &dataFile)
{
    return QFileInfo(dataFile).absolutePath() + QStringLiteral("/Kelbconf.ini.lock");
}

WriterLock::WriterLock(const QString &dataFile, int waitMs)
{
    const SaveResult folder = makePrivateFolder(QFileInfo(dataFile).absolutePath());
    if (!folder.ok) {
        m_error = folder.error;
        return;
    }
    const QString path = lockPath(dataFile);
    // Never through a link: the lock file is created here, private, or opened as it is.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        m_error = QStringLiteral("impossible de créer le verrou %1 : %2")
                      .arg(path, systemErrorText(errno));
        return;
    }
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            m_fd = fd;
            return;
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EWOULDBLOCK || deadline.hasExpired()) {
            ::close(fd);
            m_error = error == EWOULDBLOCK
                          ? QStringLiteral("un autre programme Kelbo enregistre le fichier de "
                                           "données depuis plus de %1 secondes ; réessayez dans "
                                           "un instant")
                                .arg((waitMs + 999) / 1000)
                          : QStringLiteral("impossible de verrouiller le fichier de données : %1")
                                .arg(systemErrorText(error));
            return;
        }
        const timespec pause{0, PollNs};
        ::nanosleep(&pause, nullptr);
    }
}

WriterLock::~WriterLock()
{
    release();
}

void WriterLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}
