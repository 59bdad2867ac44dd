// SPDX-License-Identifier: GPL-3.0-or-later
#include "reloadrequest.h"

#include "instancepaths.h"

#include <cstring>
#include <poll.h>
#include <QFile>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
constexpr char ReloadLine[] = "reload\n";
// A running Kelbo answers at once from its event loop; one that does not within this time cannot
// re-read the file, nor refuse.
constexpr int AnswerTimeoutMs = 2000;
} // namespace

ReloadRequest::ReloadRequest(const QString &dataFolder)
    : m_socketPath(instanceSocketPath(dataFolder))
{
}

ReloadRequest::~ReloadRequest()
{
    // Closing the connection tells the running Kelbo that the file is written.
    if (m_socket >= 0)
        ::close(m_socket);
}

ReloadRequest::Answer ReloadRequest::ask()
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return Answer::NotRunning;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0 ||
        ::connect(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
        return Answer::NotRunning;
    if (::send(m_socket, ReloadLine, sizeof ReloadLine - 1, MSG_NOSIGNAL) !=
        ssize_t(sizeof ReloadLine - 1))
        return Answer::NotRunning;

    QByteArray answer;
    while (!answer.endsWith('\n')) {
        pollfd ready{m_socket, POLLIN, 0};
        if (::poll(&ready, 1, AnswerTimeoutMs) <= 0)
            return Answer::NotRunning;
        char buffer[16];
        const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            return Answer::NotRunning;
        answer.append(buffer, n);
    }
    return answer == "busy\n" ? Answer::Busy : Answer::Allowed;
}
