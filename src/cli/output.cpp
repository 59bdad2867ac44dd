// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include "files/systemerror.h"

#include <cerrno>

namespace
{
// The first error met while writing standard output, 0 while there is none.
int outputError = 0;
} // namespace

void writeBytes(FILE *stream, QByteArrayView bytes)
{
    // A short write or a failed flush counts as lost output, but only standard output's first
    // error is kept for finishOutput; an unset errno falls back to EIO.
    if (std::fwrite(bytes.data(), 1, size_t(bytes.size()), stream) != size_t(bytes.size()) ||
        std::fflush(stream) != 0) {
        if (stream == stdout && outputError == 0)
            outputError = errno != 0 ? errno : EIO;
    }
}

void print(FILE *stream, const QString &text)
{
    writeBytes(stream, text.toUtf8());
}

int finishOutput(int status)
{
    // Cleared first, so a stale errno from earlier calls is not taken as this failure's cause.
    errno = 0;
    if (std::fflush(stdout) != 0 && outputError == 0)
        outputError = errno != 0 ? errno : EIO;
    errno = 0;
    // EBADF means standard output was already closed, not that output was lost.
    if (std::fclose(stdout) != 0 && outputError == 0 && errno != EBADF)
        outputError = errno != 0 ? errno : EIO;
    if (outputError == 0)
        return status;
    print(stderr, QStringLiteral("Erreur d'écriture : %1\n").arg(systemErrorText(outputError)));
    // Only a success turns into Failure; an earlier failing status is kept.
    return status == 0 ? Failure : status;
}

int usageError(const QString &message)
{
    print(stderr, message + QStringLiteral("\nVoir « kelbo --help ».\n"));
    return UsageError;
}
