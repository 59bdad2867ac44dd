// SPDX-License-Identifier: GPL-3.0-or-later
#include "singleinstance.h"

#include "files/systemerror.h"
#include "instancepaths.h"
#include "localsocket.h"
#include "protocol.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QThread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace
{
// Tries at showing a running Kelbo, which may be busy for a moment.
constexpr int Attempts = 3;
// Another start holds the claim only while it takes the lock and starts listening.
constexpr int ClaimWaitMs = 10000;
constexpr std::chrono::seconds ClaimStaleAfter{5};
// Connections served at once; beyond, the oldest is closed, so that clients that connect and
// say nothing cannot use up this process's files.
constexpr std::size_t MostClients = 16;
// Reads of one client per wake-up, so that one that keeps writing cannot hold the event loop.
constexpr int ReadsPerWakeUp = 16;

// A socket listening at path, made as "socket" in the private folder scratch with mode 0600 and
// then moved to path; -1 with errno set when that fails, scratch left empty either way.
int listenPrivately(const QByteArray &scratch, const QByteArray &path)
{
    const QByteArray made = scratch + "/socket";
    sockaddr_un address;
    // A umask that takes the owner's rights would leave no room to bind in the folder.
    if (::chmod(scratch.constData(), 0700) != 0)
        return -1;
    if (!localSocketAddress(QFile::decodeName(made), &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return -1;
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
        ::chmod(made.constData(), 0600) == 0 && ::listen(socket, SOMAXCONN) == 0 &&
        ::rename(made.constData(), path.constData()) == 0)
        return socket;
    const int error = errno;
    ::close(socket);
    ::unlink(made.constData());
    errno = error;
    return -1;
}

} // namespace

// A connection of another process: a start asking to be shown, or an import.
struct SingleInstance::Client {
    explicit Client(int socket) : socket(socket), readable(socket, QSocketNotifier::Read) {}
    ~Client()
    {
        readable.setEnabled(false);
        ::close(socket);
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    int socket;
    QSocketNotifier readable;
    QByteArray pending; // what came after the last whole line
    bool reloadAllowed = false;
};

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : SingleInstance(instancePaths(dataFolder, MakeFolder::Yes), rendezvousAddress(dataFolder),
                     parent)
{
}

SingleInstance::SingleInstance(const InstancePaths &paths, const QString &rendezvous,
                               QObject *parent)
    : QObject(parent), m_error(paths.error), m_paths(paths), m_rendezvous(rendezvous),
      m_lock(m_paths.lock)
{
    // Kelbo holds its lock for days: never count it stale by its age. Whether its owner still
    // runs is asked on the socket.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance()
{
    stopListening();
}

bool SingleInstance::claim()
{
    if (m_paths.folder.isEmpty())
        return false;
    // A Kelbo of this data folder started from another environment keeps its lock and socket
    // elsewhere: the rendezvous, which no environment changes, finds it. An address held by
    // another user's process proves nothing: the lock below decides then.
    if (!holdRendezvous()) {
        LocalClient other;
        if (other.connectTo(m_rendezvous, Protocol::ConnectTimeoutMs))
            return false;
    }
    if (claimPaths())
        return true;
    stopListening();
    return false;
}

bool SingleInstance::holdRendezvous()
{
    sockaddr_un address;
    if (!localSocketAddress(m_rendezvous, &address))
        return false;
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    if (::bind(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(socket, SOMAXCONN) != 0) {
        ::close(socket);
        return false;
    }
    m_rendezvousListener = socket;
    m_rendezvousListening =
        std::make_unique<QSocketNotifier>(m_rendezvousListener, QSocketNotifier::Read);
    connect(m_rendezvousListening.get(), &QSocketNotifier::activated, this,
            [this] { acceptClients(m_rendezvousListener, true); });
    return true;
}

bool SingleInstance::claimPaths()
{
    // Two starts at once must not both take over a stale lock, nor may one take over the lock of
    // another that has it but does not listen yet: taking the lock and starting to listen happen
    // under a second, short-lived lock.
    QLockFile claiming(m_paths.claim);
    claiming.setStaleLockTime(ClaimStaleAfter);
    if (!claiming.tryLock(ClaimWaitMs)) {
        m_error = QStringLiteral("impossible de prendre le verrou %1")
                      .arg(QDir::toNativeSeparators(claiming.fileName()));
        return false;
    }
    if (!m_lock.tryLock(0)) {
        if (m_lock.error() != QLockFile::LockFailedError) {
            m_error = QStringLiteral("impossible de créer le verrou %1")
                          .arg(QDir::toNativeSeparators(m_paths.lock));
            return false;
        }
        if (ownerAnswers())
            return false;
        // Nobody listens behind this lock: it is left over, or unreadable, or written on
        // another machine.
        if (!m_lock.removeStaleLockFile() || !m_lock.tryLock(0)) {
            m_error = QStringLiteral("impossible de remplacer le verrou abandonné %1")
                          .arg(QDir::toNativeSeparators(m_paths.lock));
            return false;
        }
    }
    // Its content names this machine and process: for this user only.
    QFile::setPermissions(m_paths.lock, QFile::ReadOwner | QFile::WriteOwner);
    if (!listen()) {
        m_lock.unlock();
        return false;
    }
    return true;
}

bool SingleInstance::listen()
{
    const auto cannotOpen = [this](const QString &why) {
        // A Kelbo that cannot be reached would be taken for a dead one by the next start, which
        // would then run beside it.
        m_error = QStringLiteral("impossible d'ouvrir %1 : %2")
                      .arg(QDir::toNativeSeparators(m_paths.socket), why);
        return false;
    };
    // The socket is made under a temporary name in a folder of its own that only this user may
    // enter, given mode 0600 there, and only then moved in place: it is never open to other
    // users, whatever the umask. The move also replaces a socket file left by a process that
    // died.
    QByteArray scratch = QFile::encodeName(m_paths.folder + QStringLiteral("/.kelbo-XXXXXX"));
    if (::mkdtemp(scratch.data()) == nullptr)
        return cannotOpen(systemErrorText(errno));
    const QByteArray path = QFile::encodeName(m_paths.socket);
    m_listener = listenPrivately(scratch, path);
    int error = m_listener < 0 ? errno : 0;
    ::rmdir(scratch.constData());
    struct stat info {
    };
    if (error == 0 && ::lstat(path.constData(), &info) != 0)
        error = errno;
    if (error != 0) {
        stopListening();
        return cannotOpen(systemErrorText(error));
    }
    m_socketDevice = info.st_dev;
    m_socketInode = info.st_ino;
    m_listening = std::make_unique<QSocketNotifier>(m_listener, QSocketNotifier::Read);
    connect(m_listening.get(), &QSocketNotifier::activated, this,
            [this] { acceptClients(m_listener, false); });
    return true;
}

void SingleInstance::stopListening()
{
    m_clients.clear();
    m_rendezvousListening.reset();
    if (m_rendezvousListener >= 0)
        ::close(std::exchange(m_rendezvousListener, -1));
    m_listening.reset();
    if (m_listener < 0)
        return;
    ::close(m_listener);
    m_listener = -1;
    // The socket file goes with its listener, unless another process has put its own there.
    const QByteArray path = QFile::encodeName(m_paths.socket);
    struct stat info {
    };
    if (m_socketInode != 0 && ::lstat(path.constData(), &info) == 0 &&
        info.st_dev == m_socketDevice && info.st_ino == m_socketInode)
        ::unlink(path.constData());
    m_socketDevice = m_socketInode = 0;
}

void SingleInstance::acceptClients(int listener, bool anyUser)
{
    for (;;) {
        const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (socket < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Anyone may connect to the rendezvous: only this user's processes are served there.
        if (anyUser) {
            ucred peer{};
            socklen_t size = sizeof peer;
            if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 ||
                peer.uid != ::geteuid()) {
                ::close(socket);
                continue;
            }
        }
        if (m_clients.size() >= MostClients) {
            // An import that was allowed is writing the file: it stays.
            const auto oldest =
                std::find_if(m_clients.begin(), m_clients.end(),
                             [](const auto &client) { return !client->reloadAllowed; });
            if (oldest != m_clients.end())
                m_clients.erase(oldest);
        }
        auto client = std::make_unique<Client>(socket);
        Client *served = client.get();
        connect(&client->readable, &QSocketNotifier::activated, this,
                [this, served] { readClient(served); });
        m_clients.push_back(std::move(client));
        // The request may have arrived with the connection.
        readClient(served);
    }
}

void SingleInstance::readClient(Client *client)
{
    // The busy question must not come back here for the same client while it is served.
    client->readable.setEnabled(false);
    int shows = 0;
    const Served served = serve(*client, &shows);
    const bool reload = served == Served::Closed && client->reloadAllowed;
    if (served == Served::Open) {
        client->readable.setEnabled(true);
    } else {
        m_clients.erase(std::find_if(m_clients.begin(), m_clients.end(),
                                     [client](const auto &kept) { return kept.get() == client; }));
    }
    // Signals go last, the client's answers sent and its connection settled: showing the window
    // may open a message box, and the other start must not wait for that box to close.
    for (; shows > 0; --shows)
        emit activationRequested();
    if (reload)
        emit reloadRequested();
}

SingleInstance::Served SingleInstance::serve(Client &client, int *shows)
{
    char buffer[Protocol::LongestLine];
    for (int reads = 0; reads < ReadsPerWakeUp; ++reads) {
        const ssize_t n = ::recv(client.socket, buffer, sizeof buffer, 0);
        if (n == 0)
            return Served::Closed;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? Served::Open : Served::Closed;
        }
        client.pending.append(buffer, n);
        qsizetype end;
        while ((end = client.pending.indexOf('\n')) >= 0 && end < Protocol::LongestLine) {
            const QByteArray line = client.pending.left(end + 1);
            client.pending.remove(0, end + 1);
            answer(client, line, shows);
        }
        if (client.pending.size() >= Protocol::LongestLine)
            return Served::Dropped;
    }
    return Served::Open;
}

void SingleInstance::answer(Client &client, QByteArrayView line, int *shows)
{
    QByteArrayView reply;
    if (line == Protocol::Show) {
        reply = Protocol::Ok;
        ++*shows;
    } else if (line == Protocol::Reload) {
        const bool busy = m_busy && m_busy();
        reply = busy ? Protocol::Busy : Protocol::Ok;
        client.reloadAllowed = client.reloadAllowed || !busy;
    } else {
        return;
    }
    // A few bytes on a fresh connection: the system takes them at once. A client that has gone
    // meanwhile loses its answer.
    (void)::send(client.socket, reply.data(), size_t(reply.size()), MSG_NOSIGNAL);
}

bool SingleInstance::ownerAnswers()
{
    LocalClient ping;
    return ping.connectTo(m_paths.socket, Protocol::ConnectTimeoutMs);
}

bool SingleInstance::activateRunning()
{
    // The running one may be busy for a moment: try a few times before giving up. Its socket
    // file first, then the rendezvous of a Kelbo started from another environment.
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        for (const QString &address : {m_paths.socket, m_rendezvous}) {
            LocalClient client;
            if (!address.isEmpty() && client.ask(address, Protocol::Show) == Protocol::Ok)
                return true;
        }
        QThread::msleep(200);
    }
    return false;
}
