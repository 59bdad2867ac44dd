// SPDX-License-Identifier: GPL-3.0-or-later
#include "configurationopener.h"

#include "config/config.h"
#include "main/principal.h"
#include "ui/bringforward.h"

// Keeps at most one configuration window. It is built when Principal asks for configuration, and
// any later request only brings it forward. While the window exists, Principal is told that
// configuration is open, and the window's destruction clears that. The QPointer then reads null,
// so the next open builds a fresh window. The destructor deletes a window still alive.
ConfigurationOpener::ConfigurationOpener(KelboState &state, Messages &messages, const Clock &clock,
                                         Principal &principal)
    : m_state(state), m_messages(messages), m_clock(clock), m_principal(principal)
{
    connect(&m_principal, &Principal::configurationRequested, this, &ConfigurationOpener::open);
}

ConfigurationOpener::~ConfigurationOpener()
{
    delete m_window;
}

Config *ConfigurationOpener::window() const
{
    return m_window;
}

void ConfigurationOpener::open()
{
    if (!m_window) {
        m_window = new Config(m_state, m_messages, m_clock);
        connect(m_window, &Config::saved, &m_principal, &Principal::settingsSaved);
        // While it is open, the main window leaves changes of the file on disk for later.
        m_principal.setConfigurationOpen(true);
        connect(m_window, &QObject::destroyed, &m_principal,
                [this] { m_principal.setConfigurationOpen(false); });
    }
    bringForward(m_window);
}
