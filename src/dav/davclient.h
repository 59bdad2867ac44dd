// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

// No answer of a server is kept past this size: a sync reads cards in small batches.
constexpr qint64 MaxResponseBytes = 32 * 1024 * 1024;
// A request whose transfer stalls this long fails.
constexpr int TransferTimeoutMs = 30 * 1000;
// A request that has not ended this long after it started fails, however steadily its answer
// trickles in.
constexpr int RequestTimeoutMs = 60 * 1000;

struct HttpReply {
    bool ok = false; // a 2xx answer, read whole
    int status = 0;  // the HTTP status, 0 when none came
    QByteArray body;
    QByteArray etag; // the ETag header
    QUrl url;        // where the answer came from, after redirections
    QString error;   // in French, when not ok
};

// Blocking WebDAV requests for one account. Its user name and password are sent (Basic) to the
// account's own origin (scheme, host and port) and to no other: a request to another origin,
// a redirection's included, is refused with the reason. A redirection's Location may be relative.
// HTTPS is verified against the system's certificates (Qt's default configuration), and those of
// the file SSL_CERT_FILE names when it is set, as OpenSSL's own programs do; plain http:// is
// refused except to this machine. Every request ends within RequestTimeoutMs, and none goes on
// past deadline (the end of the whole sync).
class DavClient
{
public:
    DavClient(const QUrl &account, const QString &user, const QString &password,
              QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    ~DavClient();

    using Headers = QList<QPair<QByteArray, QByteArray>>;
    HttpReply send(const QByteArray &verb, const QUrl &url, const QByteArray &body = {},
                   const Headers &headers = {});
    // PROPFIND or REPORT with an XML body at the given depth.
    HttpReply xml(const QByteArray &verb, const QUrl &url, int depth, const QByteArray &body);

private:
    HttpReply sendOnce(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                       const Headers &headers);

    QString m_origin;
    QByteArray m_authorization;
    QDeadlineTimer m_deadline;
    QSslConfiguration m_tls;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

// A QCoreApplication for the network's event loop when the process has none (the kelbo command).
void ensureApplication();
