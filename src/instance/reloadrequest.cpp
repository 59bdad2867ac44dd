// SPDX-License-Identifier: GPL-3.0-or-later
#include "reloadrequest.h"

#include "instancepaths.h"

namespace
{
constexpr QByteArrayView ReloadLine = "reload\n";
// A running Kelbo answers at once from its event loop; one that does not within this time cannot
// re-read the file, nor refuse.
constexpr int AnswerTimeoutMs = 2000;
} // namespace

ReloadRequest::ReloadRequest(const QString &dataFolder)
    : m_socketPath(instancePaths(dataFolder, MakeFolder::No).socket)
{
}

ReloadRequest::Answer ReloadRequest::ask()
{
    if (!m_connection.connectTo(m_socketPath, AnswerTimeoutMs) ||
        !m_connection.send(ReloadLine, AnswerTimeoutMs))
        return Answer::NotRunning;
    const QByteArray answer = m_connection.readLine(AnswerTimeoutMs);
    if (answer.isEmpty())
        return Answer::NotRunning;
    return answer == "busy\n" ? Answer::Busy : Answer::Allowed;
}
