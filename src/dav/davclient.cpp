// SPDX-License-Identifier: GPL-3.0-or-later
#include "davclient.h"

#include "dav/urlpolicy.h"

#include <algorithm>
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

namespace
{
// The first request is hop 0. Up to five redirects are followed, and a sixth redirect answer
// fails.
constexpr int MaxRedirections = 5;

QString statusText(int status)
{
    // Some statuses have their own wording. Any 500 or above is a server error, and everything
    // else, including a 3xx without a Location, is "unexpected".
    switch (status) {
    case 401:
        return QStringLiteral("le serveur refuse l'utilisateur ou le mot de passe (401)");
    case 403:
        return QStringLiteral("le serveur refuse l'accès (403)");
    case 404:
        return QStringLiteral("adresse introuvable sur le serveur (404)");
    case 412:
        return QStringLiteral("la ressource a changé sur le serveur entre-temps (412)");
    default:
        break;
    }
    if (status >= 500)
        return QStringLiteral("le serveur est en erreur (%1)").arg(status);
    return QStringLiteral("réponse inattendue du serveur (%1)").arg(status);
}

QString networkText(QNetworkReply::NetworkError error, const QString &host, bool timedOut)
{
    // A timeout reported by the caller takes precedence over the error code.
    if (timedOut)
        return QStringLiteral("%1 n'a pas répondu à temps").arg(host);
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("%1 refuse la connexion (serveur arrêté ?)").arg(host);
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("serveur %1 introuvable").arg(host);
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("%1 a fermé la connexion").arg(host);
    case QNetworkReply::TimeoutError:
    // abort() surfaces as OperationCanceledError. In sendOnce the too-large case returns before
    // this text is built, so a cancel here means the time limit ran out.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("%1 n'a pas répondu à temps").arg(host);
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("la connexion sécurisée avec %1 a échoué (certificat refusé ou "
                              "invalide)")
            .arg(host);
    default:
        // Other errors show Qt's numeric code.
        return QStringLiteral("erreur de réseau avec %1 (code %2)").arg(host).arg(int(error));
    }
}
} // namespace

void ensureApplication()
{
    // An existing application object is reused. Otherwise one is created here, because the network
    // manager and the event loops below need one.
    if (QCoreApplication::instance())
        return;
    // Kept to the end of the process, as the kelbo command's own would be.
    static int argc = 1;
    static char name[] = "kelbo";
    static char *argv[] = {name, nullptr};
    // Never deleted: it lives as long as the process.
    new QCoreApplication(argc, argv);
}

// The Authorization value is built once: user "bob" and password "pw" give "Basic " followed by
// base64 of "bob:pw".
DavClient::DavClient(const QUrl &account, const QString &user, const QString &password,
                     QDeadlineTimer deadline)
    : m_origin(originOf(account)),
      m_authorization("Basic " + (user.toUtf8() + ':' + password.toUtf8()).toBase64()),
      m_deadline(deadline), m_network(std::make_unique<QNetworkAccessManager>())
{
    // Redirects are handled by send, so each target's origin is checked before the password goes
    // there.
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    m_tls = QSslConfiguration::defaultConfiguration();
    m_tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // OpenSSL's programs take SSL_CERT_FILE as a file of trusted certificates (a private CA);
    // Qt reads the system's store only, so the file's certificates are added to it here.
    const QString extra = qEnvironmentVariable("SSL_CERT_FILE");
    if (!extra.isEmpty())
        m_tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                QSslCertificate::fromPath(extra, QSsl::Pem));
}

DavClient::~DavClient() = default;

HttpReply DavClient::xml(const QByteArray &verb, const QUrl &url, int depth, const QByteArray &body)
{
    // Every XML request gets the given Depth header and a UTF-8 XML content type.
    return send(
        verb, url, body,
        {{"Depth", QByteArray::number(depth)}, {"Content-Type", "application/xml; charset=utf-8"}});
}

HttpReply DavClient::send(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                          const Headers &headers)
{
    QUrl target = url;
    for (int hop = 0;; ++hop) {
        // Each hop is checked by refusedUrl, then against the account's origin. At hop 0 the
        // message blames the address itself; on later hops, the redirect.
        QString refused = refusedUrl(target);
        // The password goes to the account's own origin only; another one is not even asked.
        if (refused.isEmpty() && originOf(target) != m_origin)
            refused = hop == 0 ? QStringLiteral("%1 n'est pas sur le serveur du compte (%2) : "
                                                "Kelbo n'y envoie pas le mot de passe")
                                     .arg(target.toDisplayString(), m_origin)
                               : QStringLiteral("le serveur renvoie vers %1, hors du serveur du "
                                                "compte (%2) : Kelbo n'y envoie pas le mot de "
                                                "passe ; si c'est bien votre serveur, ajoutez le "
                                                "compte à cette adresse")
                                     .arg(target.toDisplayString(), m_origin);
        if (!refused.isEmpty()) {
            HttpReply reply;
            reply.error = refused;
            return reply;
        }
        HttpReply reply = sendOnce(verb, target, body, headers);
        // Only these five statuses are followed. Any other answer, or a redirect that carries an
        // error, is returned as it is.
        const bool redirected = reply.status == 301 || reply.status == 302 || reply.status == 303 ||
                                reply.status == 307 || reply.status == 308;
        if (!redirected || !reply.error.isEmpty())
            return reply;
        if (hop == MaxRedirections) {
            reply.ok = false;
            reply.error =
                QStringLiteral("trop de redirections depuis %1").arg(url.toDisplayString());
            return reply;
        }
        // reply.url is the Location header resolved against the hop's address. The same verb, body
        // and headers are sent again.
        target = reply.url;
    }
}

HttpReply DavClient::sendOnce(const QByteArray &verb, const QUrl &url, const QByteArray &body,
                              const Headers &headers)
{
    const QString host = url.host();
    // Once the overall deadline has passed, no request is sent: the result is a timeout error for
    // that host.
    if (m_deadline.hasExpired()) {
        HttpReply late;
        late.error = networkText(QNetworkReply::TimeoutError, host, true);
        return late;
    }
    QNetworkRequest request(url);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setSslConfiguration(m_tls);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Kelbo/" KELBO_VERSION));
    // Set before the custom headers, so a header of the same name in headers replaces it.
    request.setRawHeader("Authorization", m_authorization);
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);

    QNetworkReply *network = m_network->sendCustomRequest(request, verb, body);
    // Caps Qt's buffer at 256 KiB, so data arrives in chunks that the size check sees before more
    // is buffered.
    network->setReadBufferSize(256 * 1024);
    HttpReply reply;
    bool tooBig = false;
    QEventLoop loop;
    QObject::connect(network, &QNetworkReply::readyRead, &loop, [&] {
        // Aborts as soon as Content-Length announces more than MaxResponseBytes, or as soon as the
        // body read so far plus what is waiting would pass it.
        const qint64 announced = network->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > MaxResponseBytes ||
            reply.body.size() + network->bytesAvailable() > MaxResponseBytes) {
            tooBig = true;
            network->abort();
            return;
        }
        reply.body += network->readAll();
    });
    QObject::connect(network, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The transfer timeout counts silence only: a server that trickles its answer is stopped here.
    bool tooLong = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        tooLong = true;
        network->abort();
    });
    // The limit is the smaller of RequestTimeoutMs and the time left before the overall deadline.
    qint64 limitMs = RequestTimeoutMs;
    if (!m_deadline.isForever())
        limitMs = std::min(limitMs, m_deadline.remainingTime());
    limit.start(std::chrono::milliseconds(limitMs));
    // The loop runs only while the reply is unfinished, and finished ends it.
    if (!network->isFinished())
        loop.exec();
    limit.stop();
    // Bytes still buffered after the end are read under the same cap.
    if (!tooBig && network->bytesAvailable() > 0) {
        if (reply.body.size() + network->bytesAvailable() > MaxResponseBytes)
            tooBig = true;
        else
            reply.body += network->readAll();
    }
    // The status is 0 when no HTTP status line arrived.
    reply.status = network->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply.etag = network->rawHeader("ETag");
    const QNetworkReply::NetworkError error = network->error();
    // Read raw: Qt's parsed header drops a relative address, which servers commonly send.
    const QUrl location = redirectTarget(url, network->rawHeader("Location"));
    network->deleteLater();
    // Deletes the reply now rather than whenever an event loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Too large takes precedence over too slow, and both take precedence over a redirect or a
    // status.
    if (tooBig) {
        // An answer not read whole is no answer.
        reply.status = 0;
        reply.body.clear();
        reply.error = QStringLiteral("réponse de %1 trop grande (plus de %2 Mo)")
                          .arg(host)
                          .arg(MaxResponseBytes / (1024 * 1024));
        return reply;
    }
    if (tooLong) {
        reply.status = 0;
        reply.body.clear();
        reply.error = networkText(error, host, true);
        return reply;
    }
    // A 3xx with a Location comes back with ok false and no error: send reads reply.url and
    // follows it.
    if (reply.status >= 300 && reply.status < 400 && !location.isEmpty()) {
        reply.url = location;
        return reply;
    }
    reply.url = url;
    // A transfer cut short (a refused or dropped connection, a timeout, a failed handshake) is a
    // network error whatever status came before it.
    if (reply.status == 0 || (error != QNetworkReply::NoError && int(error) < 200)) {
        reply.status = 0;
        // A cancel can only come from the time limit here, so it is worded as a timeout.
        reply.error = networkText(error, host, error == QNetworkReply::OperationCanceledError);
        return reply;
    }
    // Any other status outside 2xx, such as 404, gets statusText's wording, and the body is kept.
    if (reply.status < 200 || reply.status > 299) {
        reply.error = statusText(reply.status);
        return reply;
    }
    // ok is true only for a 2xx answer that arrived whole and in time.
    reply.ok = true;
    return reply;
}
