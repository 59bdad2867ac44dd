// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <QByteArrayView>
#include <QString>

// What the command-line modes print, every write checked.

constexpr int UsageError = 2;
constexpr int Failure = 1;

void writeBytes(FILE *stream, QByteArrayView bytes);
// text in UTF-8.
void print(FILE *stream, const QString &text);

// Whatever a mode printed must have reached its target, as coreutils' close_stdout checks: a full
// disk or a failing device behind standard output fails the command instead of passing for
// success. Closing is part of it, since some file systems report a failed write only then. Gives
// status, or Failure when the output was lost.
int finishOutput(int status);

// message, then where the help is; gives UsageError.
int usageError(const QString &message);
