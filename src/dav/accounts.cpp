// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts.h"

#include "files/paths.h"
#include "urlpolicy.h"

#include <QFileInfo>

namespace
{
// A value that would break the line-based file (a line break) is not written.
bool fitsOnALine(const QString &value)
{
    return !value.contains(u'\n') && !value.contains(u'\r');
}

QUrl absoluteUrl(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.host().isEmpty() ? url : QUrl();
}
} // namespace

QString accountsFilePath()
{
    // The accounts file sits in the folder that holds the data file. The data file's own name is
    // replaced by kelbo-accounts.ini.
    return QFileInfo(dataFilePath()).absolutePath() + QStringLiteral("/kelbo-accounts.ini");
}

QUrl normalisedCollectionUrl(const QUrl &url)
{
    QUrl normal =
        url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery | QUrl::NormalizePathSegments);
    QString path = normal.path(QUrl::FullyEncoded);
    // The path is read fully encoded and set back in tolerant mode, so the percent-escapes it
    // already has survive the added slash.
    if (!path.endsWith(u'/'))
        normal.setPath(path + u'/', QUrl::TolerantMode);
    return normal;
}

QString collectionKey(const QUrl &url)
{
    QUrl key = normalisedCollectionUrl(url);
    const QString scheme = key.scheme().toLower();
    key.setScheme(scheme);
    const QString host = key.host().toLower();
    key.setHost(isThisMachine(host) ? QStringLiteral("127.0.0.1") : host);
    if ((scheme == QLatin1String("https") && key.port() == 443) ||
        (scheme == QLatin1String("http") && key.port() == 80))
        key.setPort(-1);
    key.setUserInfo({});
    return key.toString(QUrl::FullyEncoded);
}

QByteArray accountsFileBytes(const QList<DavAccount> &accounts)
{
    QString text = QStringLiteral(
        "# Comptes CardDAV et CalDAV de Kelbo (kelbo --account-add). Les mots de passe sont\n"
        "# dans le trousseau de secrets du bureau, jamais ici.\n");
    // An empty value or one with a line break is left out entirely. An account without a user
    // therefore has no user= line, and parsing gives back an empty user.
    const auto line = [&text](const char *key, const QString &value) {
        if (!value.isEmpty() && fitsOnALine(value))
            text += QLatin1String(key) + u'=' + value + u'\n';
    };
    for (const DavAccount &account : accounts) {
        text += QStringLiteral("\n[account]\n");
        line("url", account.url.toString(QUrl::FullyEncoded));
        line("user", account.user);
        for (const QUrl &book : account.addressBooks)
            line("addressbook", book.toString(QUrl::FullyEncoded));
        if (!account.calendar.isEmpty())
            line("calendar", account.calendar.toString(QUrl::FullyEncoded));
    }
    // Written as UTF-8, which is how parseAccountsFile reads it back.
    return text.toUtf8();
}

QList<DavAccount> parseAccountsFile(const QByteArray &bytes)
{
    QList<DavAccount> accounts;
    // Empty outside an [account] section: keys found there are ignored.
    std::optional<DavAccount> current;
    // A section is kept only if its url parsed to an absolute address. Either way the next section
    // starts fresh.
    const auto close = [&] {
        if (current && !current->url.isEmpty())
            accounts.append(*current);
        current.reset();
    };
    // Each line is trimmed, which also drops the '\r' of a file saved with CRLF line ends.
    for (const QString &raw : QString::fromUtf8(bytes).split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Any section header closes the one before. Only an exact "[account]" opens a new one, so
        // keys under any other header are skipped until the next [account].
        if (line.startsWith(u'[')) {
            close();
            if (line == QLatin1String("[account]"))
                current = DavAccount();
            continue;
        }
        // The split is at the first '=', so a value may itself contain '='. A repeated url, user
        // or calendar key keeps its last value, while addressbook lines add up.
        const qsizetype equals = line.indexOf(u'=');
        if (!current || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = line.mid(equals + 1).trimmed();
        if (key == QLatin1String("url"))
            current->url = absoluteUrl(value);
        else if (key == QLatin1String("user"))
            current->user = value;
        else if (key == QLatin1String("addressbook")) {
            // An addressbook line that is not an absolute address is skipped alone, without losing
            // the account.
            if (const QUrl book = absoluteUrl(value); !book.isEmpty())
                current->addressBooks.append(book);
        } else if (key == QLatin1String("calendar"))
            current->calendar = absoluteUrl(value);
    }
    // Closes the last section, which no header follows.
    close();
    return accounts;
}

Outcome<QList<DavAccount>> readAccountsFile(const QString &path)
{
    // A missing file is a success with no accounts, so a first run needs no file.
    if (!QFileInfo::exists(path))
        return Outcome<QList<DavAccount>>::success({});
    // readDataFile is given a cap of 1024 * 1024. A failed read passes its error on unchanged.
    const Outcome<QByteArray> read = readDataFile(path, 1024 * 1024);
    if (!read.ok)
        return Outcome<QList<DavAccount>>::failure(read.error);
    return Outcome<QList<DavAccount>>::success(parseAccountsFile(read.value));
}

Outcome<> writeAccountsFile(const QString &path, const QList<DavAccount> &accounts)
{
    return writePrivateFile(path, accountsFileBytes(accounts));
}

qsizetype findAccount(const QList<DavAccount> &accounts, const QUrl &url)
{
    // The wanted key is computed once, then compared with each account's key in order. The first
    // match wins.
    const QString wanted = collectionKey(url);
    for (qsizetype i = 0; i < accounts.size(); ++i) {
        if (collectionKey(accounts.at(i).url) == wanted)
            return i;
    }
    return -1;
}
