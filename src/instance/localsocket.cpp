// SPDX-License-Identifier: GPL-3.0-or-later
#include "localsocket.h"

#include "protocol.h"

#include <cerrno>
#include <poll.h>
#include <QDeadlineTimer>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// How often a connection refused for a full queue is tried again.
constexpr int RetryPauseMs = 10;

// Whether the process that listens at the other end of socket runs as this user: whatever file
// sits at a socket's path, only this user's own Kelbo may answer for it.
bool peerIsThisUser(int socket)
{
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

// Waits until socket is ready for events; false at the deadline or on an error.
bool waitFor(int socket, short events, const QDeadlineTimer &deadline)
{
    for (;;) {
        pollfd ready{socket, events, 0};
        const int n = ::poll(&ready, 1, int(deadline.remainingTime()));
        if (n > 0)
            return true;
        if (n == 0 || errno != EINTR)
            return false;
    }
}
} // namespace

LocalClient::~LocalClient()
{
    close();
}

void LocalClient::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    m_socket = -1;
    m_pending.clear();
}

bool LocalClient::connectTo(const QString &path, int timeoutMs)
{
    close();
    sockaddr_un address;
    if (!localSocketAddress(path, &address))
        return false;
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_socket < 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    bool connected = false;
    for (;;) {
        if (::connect(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) ==
            0) {
            connected = true;
            break;
        }
        if (errno == EINTR)
            continue;
        if (errno == EINPROGRESS) {
            int error = 0;
            socklen_t size = sizeof error;
            connected = waitFor(m_socket, POLLOUT, deadline) &&
                        ::getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &size) == 0 &&
                        error == 0;
            break;
        }
        // A listener whose queue is full refuses at once instead of making the caller wait.
        if (errno != EAGAIN || deadline.hasExpired())
            break;
        ::poll(nullptr, 0, int(qMin(deadline.remainingTime(), qint64(RetryPauseMs))));
    }
    if (connected && peerIsThisUser(m_socket))
        return true;
    close();
    return false;
}

bool LocalClient::send(QByteArrayView line, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket >= 0 && !line.isEmpty()) {
        const ssize_t n = ::send(m_socket, line.data(), size_t(line.size()), MSG_NOSIGNAL);
        if (n > 0)
            line = line.sliced(n);
        else if (n < 0 && errno != EINTR &&
                 !((errno == EAGAIN || errno == EWOULDBLOCK) &&
                   waitFor(m_socket, POLLOUT, deadline)))
            return false;
    }
    return m_socket >= 0;
}

QByteArray LocalClient::readLine(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (m_socket >= 0) {
        if (const qsizetype end = m_pending.indexOf('\n'); end >= 0) {
            const QByteArray line = m_pending.left(end + 1);
            m_pending.remove(0, end + 1);
            return line;
        }
        if (m_pending.size() >= Protocol::LongestLine)
            break;
        char buffer[Protocol::LongestLine];
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n > 0)
            m_pending.append(buffer, n);
        else if (n == 0 || (errno != EINTR && !((errno == EAGAIN || errno == EWOULDBLOCK) &&
                                                waitFor(m_socket, POLLIN, deadline))))
            break;
    }
    return {};
}

QByteArray LocalClient::ask(const QString &path, QByteArrayView request)
{
    if (!connectTo(path, Protocol::AnswerTimeoutMs) || !send(request, Protocol::AnswerTimeoutMs))
        return {};
    return readLine(Protocol::AnswerTimeoutMs);
}
