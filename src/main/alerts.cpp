// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts.h"

#include "modules/loader.h"

#include <QFile>

const QString SystemAlerts::BeepClip = QStringLiteral(":/beep.wav");

SystemAlerts::SystemAlerts(const QString &soundLibrary) : m_soundLibrary(soundLibrary) {}

// The players go before the library would; the library stays loaded until the process ends, as
// the sound system's own plug-ins do.
SystemAlerts::~SystemAlerts() = default;

void SystemAlerts::playBirthdaySound(const QString &clip)
{
    play(m_tune, clip);
}

void SystemAlerts::beep()
{
    play(m_beep, BeepClip);
}

void SystemAlerts::play(std::unique_ptr<ClipPlayer> &player, const QString &clip)
{
    if (!player) {
        if (!loadSoundLibrary())
            return;
        player.reset(m_newPlayer());
    }
    player->play(clip.startsWith(QLatin1String(":/")) ? QUrl(QLatin1String("qrc") + clip)
                                                      : QUrl::fromLocalFile(clip));
}

bool SystemAlerts::loadSoundLibrary()
{
    if (m_load == Load::NotTried) {
        m_load = Load::Failed;
        const std::string path = m_soundLibrary.isEmpty()
                                     ? kelboLibraryPath(KelboSound.fileName)
                                     : QFile::encodeName(m_soundLibrary).toStdString();
        std::string error;
        m_newPlayer = loadEntry(KelboSound, path, &error);
        if (m_newPlayer)
            m_load = Load::Loaded;
        else
            qWarning("Kelbo : pas de son, la bibliothèque %s ne se charge pas (%s).", path.c_str(),
                     error.c_str());
    }
    return m_load == Load::Loaded;
}
