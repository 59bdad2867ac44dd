// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayView>
#include <QString>

struct sockaddr_un;

// The line protocol a running Kelbo speaks on its local socket (instancepaths.h says where that
// socket is): a client connects, sends one request line and reads one answer line.
//   "show"    a second start asks the running Kelbo to show its window; answered "ok".
//   "reload"  an import asks whether it may replace the data file; answered "ok", or "busy" while
//             the configuration window is open. Once allowed, the import closes the connection
//             when the file is written, and the running Kelbo then reads it again.
// Only a process of the same user may answer (localsocket.h checks the peer).
namespace Protocol
{
inline constexpr QByteArrayView Show = "show\n";
inline constexpr QByteArrayView Reload = "reload\n";
inline constexpr QByteArrayView Ok = "ok\n";
inline constexpr QByteArrayView Busy = "busy\n";

// Requests and answers are a word and a line end: a longer line is not Kelbo speaking.
inline constexpr qsizetype LongestLine = 64;

// A running Kelbo accepts a connection at once (the system queues it even while Kelbo is busy):
// one that does not within this time is not there.
inline constexpr int ConnectTimeoutMs = 1000;
// A running Kelbo answers from its event loop; one that does not within this time cannot show
// itself, re-read the file nor refuse.
inline constexpr int AnswerTimeoutMs = 2000;
} // namespace Protocol

// The socket's path must fit in sun_path, the system's limit for a socket address.

// Fills address for the socket file at path, or for the abstract address "@name" (Linux: a name
// that no file stands for, gone with the last socket bound to it); false when the path is empty or
// does not fit in sun_path (terminating zero included). An abstract address is always used with
// the full size of sockaddr_un, so that the client and the listener name the same one.
bool localSocketAddress(const QString &path, sockaddr_un *address);
// The longest socket path, in bytes of the file name encoding, that fits in sun_path.
qsizetype longestLocalSocketPath();
