// SPDX-License-Identifier: GPL-3.0-or-later
#include "periodicsync.h"

#include "dav/accounts.h"

namespace
{
// What a failing child said that is kept for the message.
constexpr qsizetype MaxSaid = 16 * 1024;
} // namespace

PeriodicSync::PeriodicSync(const QString &program, const QString &accountsPath, Hooks hooks,
                           std::chrono::milliseconds interval, std::chrono::milliseconds retry,
                           QObject *parent)
    : QObject(parent), m_program(program), m_accountsPath(accountsPath), m_hooks(std::move(hooks)),
      m_retry(retry)
{
    m_every.setInterval(interval);
    connect(&m_every, &QTimer::timeout, this, &PeriodicSync::run);
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &PeriodicSync::run);
    m_child.setProgram(program);
    m_child.setArguments({QStringLiteral("--sync")});
    m_child.setStandardOutputFile(QProcess::nullDevice());
    m_child.setStandardInputFile(QProcess::nullDevice());
    connect(&m_child, &QProcess::readyReadStandardError, this, [this] {
        const QByteArray more = m_child.readAllStandardError();
        m_said += more.left(MaxSaid - m_said.size());
    });
    connect(&m_child, &QProcess::finished, this, [this](int code, QProcess::ExitStatus how) {
        finish(how == QProcess::NormalExit ? code : -1);
    });
    connect(&m_child, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            finish(-1);
    });
}

PeriodicSync::~PeriodicSync()
{
    // A sync under way at the end is stopped: its files are replaced whole by a rename, so that
    // stopping it anywhere leaves each as it was or as it wanted it.
    m_child.disconnect(this);
    if (m_child.state() != QProcess::NotRunning) {
        m_child.terminate();
        m_child.waitForFinished(3000);
    }
}

void PeriodicSync::start()
{
    m_every.start();
    run();
}

bool PeriodicSync::hasAccounts() const
{
    const Outcome<QList<DavAccount>> file = readAccountsFile(m_accountsPath);
    return file.ok && !file.value.isEmpty();
}

void PeriodicSync::run()
{
    if (m_child.state() != QProcess::NotRunning || !hasAccounts())
        return;
    if (m_hooks.busy && m_hooks.busy()) {
        m_wait.start(m_retry);
        return;
    }
    m_said.clear();
    m_child.start();
}

void PeriodicSync::finish(int status)
{
    if (status == 0) {
        m_told.clear();
    } else if (m_hooks.busy && m_hooks.busy()) {
        // The configuration window opened while the child asked: not a failure, a wait.
        m_wait.start(m_retry);
    } else {
        QString message = QString::fromUtf8(m_said).trimmed();
        if (status < 0 && message.isEmpty())
            message = QStringLiteral("La synchronisation des comptes n'a pas pu s'exécuter (%1).")
                          .arg(m_program);
        const QString kind = message.section(u'\n', 0, 0);
        if (!m_told.contains(kind)) {
            m_told.insert(kind);
            if (m_hooks.failed)
                m_hooks.failed(message);
        }
    }
    emit ran(status);
}
