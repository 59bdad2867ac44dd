// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "instancepaths.h"

#include <functional>
#include <memory>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <vector>

class QSocketNotifier;

// Keeps one Kelbo per user and data folder: the first process takes a lock file and listens on a
// local socket, both in a private folder of the user (instancepaths.h) and named from the data
// folder's path; a later one finds the lock taken, asks the first to show itself, and goes away.
// Whatever the environment of either start (with or without XDG_RUNTIME_DIR), they meet at the
// data folder's rendezvous, an abstract socket address the first also listens on.
// A lock whose owner does not answer on the socket (a process that died, a garbled file, a lock
// written on another machine, a socket of another user) is taken over. The socket is a plain
// AF_UNIX stream socket watched by the event loop, which keeps the desktop program free of a
// network library.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening. False when another Kelbo holds the lock and listens,
    // or when this start cannot go on; errorString() then says why (empty for the first case).
    bool claim();
    // Asks the process holding the lock to show its window and waits for its answer; false when
    // it could not be reached or did not answer.
    bool activateRunning();

    // Whether the running Kelbo refuses, for now, to have the data file replaced: an import
    // asking leave to write is answered "busy" while it says so. None: never busy.
    void setBusy(std::function<bool()> busy) { m_busy = std::move(busy); }

    QString errorString() const { return m_error; }
    QString lockFilePath() const { return m_paths.lock; }
    QString serverPath() const { return m_paths.socket; }

signals:
    // Another start asked this one to show itself.
    void activationRequested();
    // The import that was allowed has ended: read the data file again.
    void reloadRequested();

private:
    struct Client;
    enum class Served { Open, Closed, Dropped };

    SingleInstance(const InstancePaths &paths, const QString &rendezvous, QObject *parent);

    bool holdRendezvous();
    bool claimPaths();
    bool ownerAnswers();
    bool listen();
    void stopListening();
    void acceptClients(int listener, bool anyUser);
    void readClient(Client *client);
    Served serve(Client &client, int *shows);
    void answer(Client &client, QByteArrayView line, int *shows);

    QString m_error;
    std::function<bool()> m_busy;
    InstancePaths m_paths; // folder empty when there is none
    QString m_rendezvous;  // rendezvousAddress() of the data folder
    QLockFile m_lock;
    int m_listener = -1;
    std::unique_ptr<QSocketNotifier> m_listening;
    int m_rendezvousListener = -1; // held while this process is the running Kelbo
    std::unique_ptr<QSocketNotifier> m_rendezvousListening;
    // The socket file as this process made it, to remove it at the end only if it is still that
    // one.
    quint64 m_socketDevice = 0;
    quint64 m_socketInode = 0;
    // The connections of other processes, oldest first.
    std::vector<std::unique_ptr<Client>> m_clients;
};
