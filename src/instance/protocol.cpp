// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol.h"

#include <cstring>
#include <QFile>
#include <sys/socket.h>
#include <sys/un.h>

bool localSocketAddress(const QString &path, sockaddr_un *address)
{
    QByteArray name = QFile::encodeName(path);
    if (name.isEmpty() || name.size() > longestLocalSocketPath())
        return false;
    // "@name": the abstract address, a zero byte then the name, which no file stands for.
    if (name.startsWith('@'))
        name[0] = '\0';
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

qsizetype longestLocalSocketPath()
{
    return qsizetype(sizeof sockaddr_un::sun_path) - 1;
}
