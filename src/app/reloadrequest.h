// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// An import's side of the reload request: before replacing the data file, asks the running Kelbo
// of a data folder whether it may ("reload\n", answered "ok\n" or "busy\n"); once allowed, the
// running Kelbo reads the file again when this object closes the connection. Plain system
// sockets, so that the command line needs no more than QtCore.
class ReloadRequest
{
public:
    enum class Answer { NotRunning, Allowed, Busy };

    explicit ReloadRequest(const QString &dataFolder);
    ~ReloadRequest();
    ReloadRequest(const ReloadRequest &) = delete;
    ReloadRequest &operator=(const ReloadRequest &) = delete;

    Answer ask();

private:
    QString m_socketPath;
    int m_socket = -1;
};
