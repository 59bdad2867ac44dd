#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QObject>
#include <QString>

// Keeps one Kelbo per data folder: the first process takes a lock file there and listens on a
// local socket; a later one finds the lock taken, asks the first to show itself, and goes away.
// A lock left by a process that died is taken over.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    explicit SingleInstance(const QString &folder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock and starts listening; false when another live process holds it.
    bool claim();
    // Asks the process holding the lock to show its window; false when it could not be reached.
    bool activateRunning();

signals:
    // Another start asked this one to show itself.
    void activationRequested();
    // An import asks whether it may replace the data file now: set *busy to refuse.
    void reloadAsked(bool *busy);
    // The import that was allowed has ended: read the data file again.
    void reloadRequested();

private:
    QString m_folder;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer m_server;
};

// An import's side of the reload request: before replacing the data file, asks the running
// Kelbo of folder whether it may ("reload\n", answered "ok\n" or "busy\n"); once allowed, the
// running Kelbo reads the file again when this object closes the connection.
class ReloadRequest
{
public:
    enum class Answer { NotRunning, Allowed, Busy };

    explicit ReloadRequest(const QString &folder);
    ~ReloadRequest();
    Answer ask();

private:
    QString m_serverName;
    QLocalSocket m_socket;
};
