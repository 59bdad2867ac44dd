// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QUrl>

// Which addresses Kelbo sends a password to: https:// always (its certificate checked against the
// system's store), plain http:// only to this machine (localhost, 127.0.0.1, ::1), where nothing
// crosses a network. An address that carries a user name or a password is refused too: the
// password goes to the secret store, never into a file or a command line.

// Why url may not be used, in French; empty when it may.
QString refusedUrl(const QUrl &url);
