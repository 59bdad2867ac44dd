// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The client's side of the line protocol a running Kelbo speaks on its local socket (protocol.h).
// Plain AF_UNIX system calls, so that both the command line (QtCore only) and the desktop program
// use it without a network library.

// One connection to a local socket, closed when the object goes (the running Kelbo reads that
// close as the end of a request).
class LocalClient
{
public:
    LocalClient() = default;
    ~LocalClient();
    LocalClient(const LocalClient &) = delete;
    LocalClient &operator=(const LocalClient &) = delete;

    // Connects to the socket file at path, waiting at most timeoutMs for a listener whose queue
    // is full; false when nobody listens there, or when the listener runs as another user.
    bool connectTo(const QString &path, int timeoutMs);
    // Sends line whole within timeoutMs.
    bool send(QByteArrayView line, int timeoutMs);
    // The next line, its '\n' included, if it arrives whole within timeoutMs; empty otherwise
    // (no answer in time, the connection closed, or a line too long for an answer).
    QByteArray readLine(int timeoutMs);
    void close();

    // One exchange with the running Kelbo whose socket is at path: connects, sends request and
    // reads the answer, each within Protocol::AnswerTimeoutMs. The answer line, or empty when
    // there is none. The connection stays open until close() or the object goes.
    QByteArray ask(const QString &path, QByteArrayView request);

private:
    int m_socket = -1;
    QByteArray m_pending;
};
