// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "localsocket.h"

#include <QString>

// An import's side of the reload request (protocol.h): before replacing the data file, asks the
// running Kelbo of a data folder whether it may; once allowed, the running Kelbo reads the file
// again when this object closes the connection.
class ReloadRequest
{
public:
    enum class Answer { NotRunning, Allowed, Busy };

    explicit ReloadRequest(const QString &dataFolder);

    Answer ask();

private:
    QString m_socketPath;
    QString m_rendezvous;
    // Open from an answer until this object goes: closing it tells the running Kelbo that the
    // file is written.
    LocalClient m_connection;
};
