// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <QObject>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QTimer>

// The running Kelbo's sync: "kelbo --sync" in a child process at start and then every hour, as
// long as the accounts file holds an account, so that the desktop program itself loads no network
// library. The child writes the data file as --sync does and asks the running Kelbo to read it
// again (the reload request). While busy() says the configuration window is open, the sync waits
// and tries again a minute later. A failure is told through failed() once per kind (the first line
// of what the child said), until a sync succeeds again.
class PeriodicSync : public QObject
{
    Q_OBJECT

public:
    struct Hooks {
        std::function<bool()> busy;
        std::function<void(const QString &message)> failed;
    };

    PeriodicSync(const QString &program, const QString &accountsPath, Hooks hooks,
                 std::chrono::milliseconds interval = std::chrono::hours(1),
                 std::chrono::milliseconds retry = std::chrono::minutes(1),
                 QObject *parent = nullptr);
    ~PeriodicSync() override;

    // The first sync now, then one every interval.
    void start();

signals:
    // A child sync ended with this exit status (-1: it could not run or crashed).
    void ran(int status);

private:
    void run();
    void finish(int status);
    bool hasAccounts() const;

    QString m_program;
    QString m_accountsPath;
    Hooks m_hooks;
    std::chrono::milliseconds m_retry;
    QTimer m_every;
    QTimer m_wait;
    QProcess m_child;
    QByteArray m_said;
    QSet<QString> m_told;
};
