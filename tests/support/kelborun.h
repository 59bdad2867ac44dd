// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The real kelbo binary (KELBO_BINARY, defined by the suites that use it) run in one of its
// command-line modes against a private configuration folder, without any display.

#include <functional>
#include <memory>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTest>

struct KelboRun {
    int status; // -1 when kelbo did not end within 20 seconds
    QString out;
    QString err;
    QByteArray outBytes; // standard output as written
};

// How a test runs kelbo beyond its arguments: under another program (wrapper, e.g. strace and
// its options, which kelbo's path and arguments follow) and with its standard streams set up
// (prepare is called before the start).
struct KelboLaunch {
    QStringList wrapper;
    std::function<void(QProcess &)> prepare;
    QString binary; // another copy of kelbo; empty: KELBO_BINARY
};

// Starts kelbo with XDG_CONFIG_HOME set to configHome and the variables of extra; the caller hands
// it to finishKelbo().
inline QProcess *startKelbo(const QString &configHome, const QStringList &args,
                            const QProcessEnvironment &extra = {}, const KelboLaunch &launch = {})
{
    auto *process = new QProcess;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(extra);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    process->setProcessEnvironment(env);
    if (launch.prepare)
        launch.prepare(*process);
    const QString binary = launch.binary.isEmpty() ? QStringLiteral(KELBO_BINARY) : launch.binary;
    if (launch.wrapper.isEmpty())
        process->start(binary, args);
    else
        process->start(launch.wrapper.first(), launch.wrapper.mid(1) + QStringList{binary} + args);
    return process;
}

// Waits for kelbo to end and takes its output. The event loop runs meanwhile, so that a test can
// answer kelbo's requests.
inline KelboRun finishKelbo(QProcess *process)
{
    std::unique_ptr<QProcess> owner(process);
    if (!QTest::qWaitFor([&] { return process->state() == QProcess::NotRunning; }, 20000))
        return {-1, {}, {}, {}};
    const QByteArray out = process->readAllStandardOutput();
    return {process->exitCode(), QString::fromUtf8(out),
            QString::fromUtf8(process->readAllStandardError()), out};
}

inline KelboRun runKelbo(const QString &configHome, const QStringList &args,
                         const QProcessEnvironment &extra = {}, const KelboLaunch &launch = {})
{
    return finishKelbo(startKelbo(configHome, args, extra, launch));
}
