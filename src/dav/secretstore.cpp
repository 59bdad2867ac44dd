// SPDX-License-Identifier: GPL-3.0-or-later
// libsecret comes first: its GLib headers name fields "signals", which Qt's headers define.
#include <libsecret/secret.h>

#include "secretstore.h"

namespace
{
const SecretSchema &accountSchema()
{
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = "io.github.kelbo.kelbo.Account";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"url", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"user", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return schema;
}

const QString LockedStore = QStringLiteral(
    "le trousseau de secrets est verrouillé : déverrouillez-le (avec le gestionnaire "
    "de mots de passe du bureau, ou en rouvrant votre session), puis recommencez");

// The French reason of a libsecret error, which is freed. No session bus, or no Secret Service
// on it, means that there is no secret store.
QString reason(GError *error)
{
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED) {
        g_error_free(error);
        return LockedStore;
    }
    const bool noStore =
        error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
        (error->domain == G_SPAWN_ERROR) ||
        (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT);
    QString text =
        noStore ? QStringLiteral("aucun trousseau de secrets (Secret Service : GNOME Keyring, "
                                 "KeePassXC, KWallet) n'est disponible")
                : QStringLiteral("le trousseau de secrets a refusé la demande");
    text += QStringLiteral(" (%1)").arg(QString::fromUtf8(error->message));
    g_error_free(error);
    return text;
}

// Whether the store holds a password of the account, locked or not; looked for without asking
// to unlock anything.
bool holdsPassword(const QByteArray &url, const QByteArray &user)
{
    GError *error = nullptr;
    GList *found =
        secret_password_search_sync(&accountSchema(), SECRET_SEARCH_ALL, nullptr, &error, "url",
                                    url.constData(), "user", user.constData(), nullptr);
    if (error)
        g_error_free(error);
    const bool any = found != nullptr;
    g_list_free_full(found, g_object_unref);
    return any;
}
} // namespace

Outcome<> storePassword(const QString &url, const QString &user, const QString &password)
{
    GError *error = nullptr;
    const QByteArray label = QStringLiteral("Kelbo : %1 (%2)").arg(url, user).toUtf8();
    const bool stored = secret_password_store_sync(&accountSchema(), SECRET_COLLECTION_DEFAULT,
                                                   label.constData(), password.toUtf8().constData(),
                                                   nullptr, &error, "url", url.toUtf8().constData(),
                                                   "user", user.toUtf8().constData(), nullptr);
    if (!stored)
        return Outcome<>::failure(
            error ? reason(error)
                  : QStringLiteral("le trousseau de secrets a refusé le mot de passe"));
    return Outcome<>::success();
}

Outcome<QString> lookupPassword(const QString &url, const QString &user)
{
    GError *error = nullptr;
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray userBytes = user.toUtf8();
    // A password in a locked collection: the lookup asks the Secret Service to unlock it, which
    // prompts the user. When the collection stays locked (the prompt dismissed, or none could be
    // shown), the lookup finds nothing, and the password is there all the same.
    gchar *found =
        secret_password_lookup_sync(&accountSchema(), nullptr, &error, "url", urlBytes.constData(),
                                    "user", userBytes.constData(), nullptr);
    if (error)
        return Outcome<QString>::failure(reason(error));
    if (!found && holdsPassword(urlBytes, userBytes))
        return Outcome<QString>::failure(LockedStore);
    if (!found)
        return Outcome<QString>::failure(
            QStringLiteral("aucun mot de passe de ce compte dans le trousseau de secrets : "
                           "ajoutez le compte à nouveau (kelbo --account-add)"));
    const auto result = Outcome<QString>::success(QString::fromUtf8(found));
    secret_password_free(found);
    return result;
}

Outcome<> clearPassword(const QString &url, const QString &user)
{
    GError *error = nullptr;
    secret_password_clear_sync(&accountSchema(), nullptr, &error, "url", url.toUtf8().constData(),
                               "user", user.toUtf8().constData(), nullptr);
    if (error)
        return Outcome<>::failure(reason(error));
    return Outcome<>::success();
}
