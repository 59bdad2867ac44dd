// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts.h"

#include "modules/loader.h"

#include <QFile>

const char *const SystemAlerts::BeepEvent = "bell";
const char *const SystemAlerts::TuneFile = "Kelsnd.wav";

SystemAlerts::SystemAlerts(const QString &tune, const QString &soundLibrary)
    : m_tune(tune.isEmpty() ? QFile::decodeName(kelboDataPath(TuneFile).c_str()) : tune),
      m_soundLibrary(soundLibrary)
{
}

// The player goes (and with it what still plays) before the library would; the library stays
// loaded until the process ends, as the sound server's client libraries do.
SystemAlerts::~SystemAlerts() = default;

void SystemAlerts::playBirthdaySound()
{
    if (loadSoundLibrary())
        sayWhySilent("la mélodie", m_sounds->playFile(QFile::encodeName(m_tune).constData()));
}

void SystemAlerts::beep()
{
    if (loadSoundLibrary())
        sayWhySilent("le bip", m_sounds->playEvent(BeepEvent));
}

void SystemAlerts::sayWhySilent(const char *sound, const char *why)
{
    if (why)
        qWarning("Kelbo : %s ne joue pas (%s).", sound, why);
}

bool SystemAlerts::loadSoundLibrary()
{
    if (m_load == Load::NotTried) {
        m_load = Load::Failed;
        const std::string path = m_soundLibrary.isEmpty()
                                     ? kelboLibraryPath(KelboSound.fileName)
                                     : QFile::encodeName(m_soundLibrary).toStdString();
        std::string error;
        if (const auto newPlayer = loadEntry(KelboSound, path, &error)) {
            m_sounds.reset(newPlayer());
            m_load = Load::Loaded;
        } else {
            qWarning("Kelbo : pas de son, la bibliothèque %s ne se charge pas (%s).", path.c_str(),
                     error.c_str());
        }
    }
    return m_load == Load::Loaded;
}
