// SPDX-License-Identifier: GPL-3.0-or-later
#include "reloadrequest.h"

#include "instancepaths.h"
#include "protocol.h"

ReloadRequest::ReloadRequest(const QString &dataFolder)
    : m_socketPath(instancePaths(dataFolder, MakeFolder::No).socket),
      m_rendezvous(rendezvousAddress(dataFolder))
{
}

ReloadRequest::Answer ReloadRequest::ask()
{
    // The socket file of this environment, then the rendezvous of a Kelbo started from another.
    for (const QString &address : {m_socketPath, m_rendezvous}) {
        if (address.isEmpty())
            continue;
        const QByteArray answer = m_connection.ask(address, Protocol::Reload);
        if (!answer.isEmpty())
            return answer == Protocol::Busy ? Answer::Busy : Answer::Allowed;
        m_connection.close();
    }
    return Answer::NotRunning;
}
