#pragma once

#include <QLocalServer>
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

private:
    QString m_folder;
    QString m_serverName;
    QLockFile m_lock;
    QLocalServer m_server;
};
