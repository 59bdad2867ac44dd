// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The data file's text encoding. Files are normally windows-1252; a file that is valid UTF-8 and
// not plain ASCII is read as UTF-8 (a UTF-8 byte order mark is dropped); a file that starts with a
// UTF-16 byte order mark is read as UTF-16 of that byte order. A file with lines of both kinds
// (a UTF-8 file into which another program put one windows-1252 byte) is read line by line when
// at least as many of its lines are UTF-8 as are not: UTF-8 where the line is valid UTF-8,
// windows-1252 where it is not, so that one stray byte costs no other line its accents; with
// fewer UTF-8 lines it is a windows-1252 file, read as such.
struct DecodedText {
    QString text;
    // The lines, numbered from 1 as the readers count them, read in the other encoding than their
    // bytes alone suggest: which one they meant is a guess.
    QList<int> guessedLines;
};
DecodedText decodeDataText(const QByteArray &bytes);
// The text alone.
QString decodeDataFile(const QByteArray &bytes);

// windows-1252 when every character fits, UTF-8 otherwise, so no character is ever lost.
QByteArray encodeDataFile(const QString &text);
