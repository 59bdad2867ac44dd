// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class Clock;
class Config;
class Messages;
class Principal;
struct KelboState;

// Opens the configuration window whenever the main window asks for it (its "&Configuration", the
// tray menu, the first run): one window at a time, brought forward (restored when minimised) when
// it is already open, each new one loading the data file afresh. The settings a window saved go to
// the main window, whose pass then shows the file.
class ConfigurationOpener : public QObject
{
    Q_OBJECT

public:
    ConfigurationOpener(KelboState &state, Messages &messages, const Clock &clock,
                        Principal &principal);
    // Deletes a window still open.
    ~ConfigurationOpener() override;

    // The window open now, or none.
    Config *window() const;

    void open();

private:
    KelboState &m_state;
    Messages &m_messages;
    const Clock &m_clock;
    Principal &m_principal;
    QPointer<Config> m_window;
};
