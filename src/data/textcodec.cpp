// SPDX-License-Identifier: GPL-3.0-or-later
#include "textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace
{
constexpr char CodePage[] = "windows-1252";

bool isAscii(const QByteArray &bytes)
{
    for (char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}
} // namespace

QString decodeDataFile(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    // Checked before decoding: a windows-1252 file is then decoded once, not twice.
    if (!isAscii(bytes) && bytes.isValidUtf8())
        return QString::fromUtf8(bytes);
    QStringDecoder codePage(CodePage);
    return codePage(bytes);
}

QByteArray encodeDataFile(const QString &text)
{
    QStringEncoder codePage(CodePage);
    QByteArray bytes = codePage(text);
    // Reading back catches characters the code page cannot hold, and the rare text whose
    // windows-1252 bytes would read as UTF-8 (a literal "Ã©").
    if (!codePage.hasError() && decodeDataFile(bytes) == text)
        return bytes;
    return text.toUtf8();
}
