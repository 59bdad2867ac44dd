// SPDX-License-Identifier: GPL-3.0-or-later
#include "alerts.h"

#include <dlfcn.h>
#include <QFile>
#include <QFileInfo>

const QString SystemAlerts::BeepClip = QStringLiteral(":/beep.wav");

QString SystemAlerts::libraryBesideThisCode()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&SystemAlerts::libraryBesideThisCode), &info) == 0 ||
        !info.dli_fname)
        return {};
    return QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath() + u'/' +
           QLatin1String(KelboSoundLibraryName);
}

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
        dlerror();
        void *library =
            m_soundLibrary.isEmpty()
                ? nullptr
                : dlopen(QFile::encodeName(m_soundLibrary).constData(), RTLD_NOW | RTLD_LOCAL);
        if (library)
            m_newPlayer =
                reinterpret_cast<KelboSoundNewPlayer>(dlsym(library, KelboSoundNewPlayerName));
        if (m_newPlayer) {
            m_load = Load::Loaded;
        } else {
            const char *why = dlerror();
            qWarning("Kelbo : pas de son, la bibliothèque %s ne se charge pas (%s).",
                     qPrintable(m_soundLibrary), why ? why : "introuvable");
        }
    }
    return m_load == Load::Loaded;
}
