#include "singleinstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>
#include <QThread>

namespace
{
constexpr QByteArrayView Request = "show\n";
constexpr QByteArrayView ReloadLine = "reload\n";
constexpr int ConnectTimeoutMs = 2000;
constexpr int Attempts = 5;

// Local socket names live in a shared folder: derive a name of this user and data folder.
QString serverNameFor(const QString &folder)
{
    const QByteArray key = QDir(folder).absolutePath().toUtf8() + '\0' + qgetenv("USER");
    return QStringLiteral("kelbo-") +
           QString::fromLatin1(
               QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}
} // namespace

SingleInstance::SingleInstance(const QString &folder, QObject *parent)
    : QObject(parent), m_folder(folder), m_serverName(serverNameFor(folder)),
      m_lock(QDir(folder).filePath(QStringLiteral("kelbo.lock")))
{
    // Kelbo holds its lock for days: never count it stale by its age. A lock whose process no
    // longer runs is still taken over (QLockFile checks the process).
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            const auto read = [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine();
                if (line == Request.toByteArray())
                    emit activationRequested();
                if (line != ReloadLine.toByteArray())
                    return;
                bool busy = false;
                emit reloadAsked(&busy);
                socket->write(busy ? "busy\n" : "ok\n");
                if (!busy)
                    connect(socket, &QLocalSocket::disconnected, this,
                            &SingleInstance::reloadRequested);
            };
            connect(socket, &QLocalSocket::readyRead, this, read);
            // The request may have arrived with the connection.
            read();
        }
    });
}

SingleInstance::~SingleInstance()
{
    m_server.close();
}

bool SingleInstance::claim()
{
    QDir().mkpath(m_folder);
    if (!m_lock.tryLock(0))
        return false;
    // A socket file left by a process that died would stop listen().
    QLocalServer::removeServer(m_serverName);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    // Without the socket this process still runs alone; later starts just cannot reach it.
    if (!m_server.listen(m_serverName))
        qWarning("kelbo: cannot listen on %s: %s", qPrintable(m_serverName),
                 qPrintable(m_server.errorString()));
    return true;
}

bool SingleInstance::activateRunning()
{
    // The running one may be starting up: try a few times before giving up.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(ConnectTimeoutMs)) {
            socket.write(Request.data(), Request.size());
            const bool sent = socket.waitForBytesWritten(ConnectTimeoutMs);
            socket.disconnectFromServer();
            if (socket.state() != QLocalSocket::UnconnectedState)
                socket.waitForDisconnected(ConnectTimeoutMs);
            if (sent)
                return true;
        }
        QThread::msleep(200);
    }
    return false;
}

ReloadRequest::ReloadRequest(const QString &folder) : m_serverName(serverNameFor(folder)) {}

ReloadRequest::~ReloadRequest()
{
    m_socket.disconnectFromServer();
    if (m_socket.state() != QLocalSocket::UnconnectedState)
        m_socket.waitForDisconnected(ConnectTimeoutMs);
}

ReloadRequest::Answer ReloadRequest::ask()
{
    m_socket.connectToServer(m_serverName);
    if (!m_socket.waitForConnected(ConnectTimeoutMs))
        return Answer::NotRunning;
    m_socket.write(ReloadLine.data(), ReloadLine.size());
    // A Kelbo that does not know the request never answers: it cannot re-read, nor refuse.
    while (!m_socket.canReadLine())
        if (!m_socket.waitForReadyRead(ConnectTimeoutMs))
            return Answer::NotRunning;
    return m_socket.readLine() == "busy\n" ? Answer::Busy : Answer::Allowed;
}
