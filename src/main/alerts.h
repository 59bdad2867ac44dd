// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sound/eventsounds.h"

#include <memory>
#include <QString>

// The two sounds of a reminder pass. Tests count the calls instead of hearing them.
class Alerts
{
public:
    virtual ~Alerts() = default;
    // The birthday tune.
    virtual void playBirthdaySound() = 0;
    // The beep of an appointment of today.
    virtual void beep() = 0;
};

// The real sounds, both through the sound system, as the desktop plays its event sounds: the
// birthday tune is Kelbo's Kelsnd.wav, played by its path; the beep is the sound theme's "bell"
// (the window system's bell is muted on most desktops and does not exist on Wayland). The sound
// system is loaded (the kelbo-sound library) when the first sound is about to play, and tried
// once only: without it every sound stays silent, which is said once on stderr and never in a
// box. A sound that cannot play is said on stderr too.
class SystemAlerts : public Alerts
{
public:
    // The sound theme's event that is the beep.
    static const char *const BeepEvent;
    // The birthday tune's file name in Kelbo's data folder.
    static const char *const TuneFile;

    // tune: the birthday tune's path; empty for Kelsnd.wav in Kelbo's data folder.
    // soundLibrary: the sound library's path; empty for the one in Kelbo's library folder.
    explicit SystemAlerts(const QString &tune = {}, const QString &soundLibrary = {});
    ~SystemAlerts() override;

    void playBirthdaySound() override;
    void beep() override;

private:
    bool loadSoundLibrary();
    static void sayWhySilent(const char *sound, const char *why);

    QString m_tune;
    QString m_soundLibrary;
    enum class Load { NotTried, Loaded, Failed } m_load = Load::NotTried;
    std::unique_ptr<EventSounds> m_sounds;
};
