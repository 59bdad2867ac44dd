// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGHUP (the end of the session) and SIGINT into a Qt signal delivered by the
// event loop, so that Kelbo ends the way "Quitter" ends it: its tray icon, lock and socket go
// with it. Only one may exist at a time; the handlers it replaced come back when it is destroyed.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

signals:
    // One of the signals arrived (its number).
    void quitRequested(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
};
