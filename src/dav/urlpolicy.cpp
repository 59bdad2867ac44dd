// SPDX-License-Identifier: GPL-3.0-or-later
#include "urlpolicy.h"

namespace
{
bool isThisMachine(const QString &host)
{
    return host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1") ||
           host == QLatin1String("::1");
}
} // namespace

QString refusedUrl(const QUrl &url)
{
    const QString shown = url.toDisplayString();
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
