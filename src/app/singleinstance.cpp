// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleinstance.h"

#include "instancepaths.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QThread>
#include <unistd.h>

namespace
{
constexpr QByteArrayView Request = "show\n";
constexpr QByteArrayView Answer = "ok\n";
// A running Kelbo accepts a connection at once (the system queues it even while Kelbo is busy):
// one that does not within this time is not there.
constexpr int PingTimeoutMs = 1000;
constexpr int AnswerTimeoutMs = 2000;
constexpr int Attempts = 3;
// Another start holds the claim only while it takes the lock and starts listening.
constexpr int ClaimWaitMs = 10000;
constexpr std::chrono::seconds ClaimStaleAfter{5};
constexpr QByteArrayView ReloadLine = "reload\n";

} // namespace

QString SingleInstance::runtimeFolder(QString *error)
{
    return instanceFolder(error);
}

QString SingleInstance::baseName(const QString &dataFolder)
{
    return instanceBaseName(dataFolder);
}

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_folder(runtimeFolder(&m_error)),
      m_lockPath(m_folder.isEmpty() ? QString() : m_folder + u'/' + baseName(dataFolder) + ".lock"),
      m_serverPath(m_folder.isEmpty() ? QString()
                                      : m_folder + u'/' + baseName(dataFolder) + ".socket"),
      m_lock(m_lockPath)
{
    // Kelbo holds its lock for days: never count it stale by its age. Whether its owner still
    // runs is asked on the socket.
    m_lock.setStaleLockTime(0);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            const auto read = [this, socket] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine();
                if (line == Request.toByteArray()) {
                    // The answer goes out before the window shows: showing it may open a
                    // message box, and the other start must not wait for that box to close.
                    socket->write(Answer.data(), Answer.size());
                    socket->flush();
                    emit activationRequested();
                    return;
                }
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
    // Closing removes the socket file; the lock file goes with m_lock.
    m_server.close();
}

bool SingleInstance::claim()
{
    if (m_folder.isEmpty())
        return false;
    // Two starts at once must not both take over a stale lock, nor may one take over the lock of
    // another that has it but does not listen yet: taking the lock and starting to listen happen
    // under a second, short-lived lock.
    QLockFile claiming(m_lockPath + QStringLiteral(".claim"));
    claiming.setStaleLockTime(ClaimStaleAfter);
    if (!claiming.tryLock(ClaimWaitMs)) {
        m_error = QStringLiteral("impossible de prendre le verrou %1")
                      .arg(QDir::toNativeSeparators(claiming.fileName()));
        return false;
    }
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("impossible de créer le verrou %1")
                          .arg(QDir::toNativeSeparators(m_lockPath));
            return false;
        }
        if (ownerAnswers())
            return false;
        // Nobody listens behind this lock: it is left over, or unreadable, or written on
        // another machine.
        if (!m_lock.removeStaleLockFile() || !m_lock.tryLock(0)) {
            m_error = QStringLiteral("impossible de remplacer le verrou abandonné %1")
                          .arg(QDir::toNativeSeparators(m_lockPath));
            return false;
        }
    }
    // Its content names this machine and process: for this user only.
    QFile::setPermissions(m_lockPath, QFile::ReadOwner | QFile::WriteOwner);
    if (!listen()) {
        m_lock.unlock();
        return false;
    }
    return true;
}

bool SingleInstance::listen()
{
    // A socket file left by a process that died would stop listen().
    QLocalServer::removeServer(m_serverPath);
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    if (m_server.listen(m_serverPath))
        return true;
    // A Kelbo that cannot be reached would be taken for a dead one by the next start, which
    // would then run beside it.
    m_error = QStringLiteral("impossible d'ouvrir %1 : %2")
                  .arg(QDir::toNativeSeparators(m_serverPath), m_server.errorString());
    return false;
}

bool SingleInstance::ownerAnswers()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    const bool answers = socket.waitForConnected(PingTimeoutMs);
    socket.abort();
    return answers;
}

bool SingleInstance::activateRunning()
{
    if (m_serverPath.isEmpty())
        return false;
    // The running one may be busy for a moment: try a few times before giving up.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        QLocalSocket socket;
        socket.connectToServer(m_serverPath);
        if (socket.waitForConnected(AnswerTimeoutMs)) {
            socket.write(Request.data(), Request.size());
            if (socket.waitForBytesWritten(AnswerTimeoutMs)) {
                QByteArray answer;
                while (!answer.endsWith('\n') && socket.waitForReadyRead(AnswerTimeoutMs))
                    answer += socket.readAll();
                if (answer == Answer.toByteArray())
                    return true;
            }
        }
        socket.abort();
        QThread::msleep(200);
    }
    return false;
}
