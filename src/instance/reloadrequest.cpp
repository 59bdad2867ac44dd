// SPDX-License-Identifier: GPL-3.0-or-later
#include "reloadrequest.h"

#include "instancepaths.h"
#include "protocol.h"

ReloadRequest::ReloadRequest(const QString &dataFolder)
    : m_socketPath(instancePaths(dataFolder, MakeFolder::No).socket)
{
}

ReloadRequest::Answer ReloadRequest::ask()
{
    const QByteArray answer = m_connection.ask(m_socketPath, Protocol::Reload);
    if (answer.isEmpty())
        return Answer::NotRunning;
    return answer == Protocol::Busy ? Answer::Busy : Answer::Allowed;
}
