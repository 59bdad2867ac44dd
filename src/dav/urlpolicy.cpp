// SPDX-License-Identifier: GPL-3.0-or-later
#include "urlpolicy.h"

bool isThisMachine(const QString &host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("::1");
}

QString refusedUrl(const QUrl &url)
{
    const QString shown = url.toDisplayString();
    // A relative address or one without a host, such as "serveur/chemin", is refused before its
    // scheme is looked at.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return QStringLiteral("adresse invalide : « %1 » (attendu : https://serveur/chemin)")
            .arg(shown);
    if (!url.userInfo().isEmpty())
        return QStringLiteral("l'adresse ne doit contenir ni utilisateur ni mot de passe : "
                              "donnez l'utilisateur avec --user");
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return {};
    if (scheme == QLatin1String("http")) {
        if (isThisMachine(url.host().toLower()))
            return {};
        return QStringLiteral("http:// n'est accepté que vers cette machine (localhost) : le mot "
                              "de passe passerait en clair sur le réseau ; utilisez https://");
    }
    return QStringLiteral("adresse non prise en charge : « %1 » (attendu : https://)").arg(shown);
}

QString originOf(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https")  ? 443
                              : scheme == QLatin1String("http") ? 80
                                                                : -1);
    QString host = url.host(QUrl::FullyEncoded).toLower();
    // An IPv6 host is bracketed so the port's colon stays apart: "::1" gives "[::1]:80".
    if (host.contains(u':'))
        host = u'[' + host + u']';
    return scheme + QStringLiteral("://") + host + u':' + QString::number(port);
}

QUrl redirectTarget(const QUrl &request, const QByteArray &location)
{
    const QByteArray value = location.trimmed();
    if (value.isEmpty())
        return {};
    // An unparseable value gives an empty address, as an empty header does.
    const QUrl given = QUrl::fromEncoded(value, QUrl::TolerantMode);
    if (!given.isValid())
        return {};
    return request.resolved(given);
}
