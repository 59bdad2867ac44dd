// SPDX-License-Identifier: GPL-3.0-or-later
#include "accountslock.h"

#include "accounts.h"
#include "files/privatefile.h"
#include "files/systemerror.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>
#include <unistd.h>

AccountsLock::AccountsLock(int waitMs, const std::function<void()> &waiting)
{
    const QString path = accountsFilePath() + QStringLiteral(".lock");
    const SaveResult folder = makePrivateFolder(QFileInfo(path).absolutePath());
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
    const QDeadlineTimer deadline(waitMs);
    bool told = false;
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
                          ? QStringLiteral("une autre synchronisation des comptes dure depuis plus "
                                           "de %1 minutes ; réessayez plus tard")
                                .arg((waitMs + 59999) / 60000)
                          : QStringLiteral("impossible de verrouiller %1 : %2")
                                .arg(path, systemErrorText(error));
            return;
        }
        if (!told && waiting) {
            told = true;
            waiting();
        }
        const timespec pause{0, 50 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

AccountsLock::~AccountsLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
