// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// Which addresses Kelbo sends a password to: https:// always (its certificate checked against the
// system's store), plain http:// only to this machine (localhost, 127.0.0.1, ::1), where nothing
// crosses a network. An address that carries a user name or a password is refused too: the
// password goes to the secret store, never into a file or a command line. Within those, the
// password goes to the account's own origin only (its scheme, host and port), never to another
// one that a redirection or an answer names.

// Why url may not be used, in French; empty when it may.
QString refusedUrl(const QUrl &url);

// Whether host (in lower case) names this machine.
bool isThisMachine(const QString &host);

// The origin of url as "scheme://host:port" (RFC 6454): scheme and host in lower case, the
// scheme's own port written out when the address names none.
QString originOf(const QUrl &url);

// Where a redirection leads: the value of its Location header resolved against the address of
// the request (RFC 7231, section 7.1.2), so that "/", "../x" and "//host/x" lead where a whole
// address would; empty when the value is not an address.
QUrl redirectTarget(const QUrl &request, const QByteArray &location);
