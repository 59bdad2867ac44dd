// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// The data file's text encoding. Files are normally windows-1252; a file that is
// valid UTF-8 and not plain ASCII is read as UTF-8 (a UTF-8 byte order mark is dropped); a file
// that starts with a UTF-16 byte order mark is read as UTF-16 of that byte order.
QString decodeDataFile(const QByteArray &bytes);

// windows-1252 when every character fits, UTF-8 otherwise, so no character is ever lost.
QByteArray encodeDataFile(const QString &text);
