// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sound/clipplayer.h"

#include <memory>
#include <QString>

// The two sounds of a reminder pass. Tests count the calls instead of hearing them.
class Alerts
{
public:
    virtual ~Alerts() = default;
    // Plays the birthday clip (a file path or a ":/" resource path).
    virtual void playBirthdaySound(const QString &clip) = 0;
    // The beep of an appointment of today.
    virtual void beep() = 0;
};

// The real sounds, both through the sound system: the birthday clip, and the built-in beep clip.
// The window system's bell is muted on most desktops and does not exist on Wayland, so the beep
// is a clip too. The sound system is loaded (the kelbo-sound library) when the first clip is
// about to play, and tried once only: without it every clip stays silent, which is said once on
// stderr and never in a box.
class SystemAlerts : public Alerts
{
public:
    // The beep among the resources.
    static const QString BeepClip;

    // soundLibrary: the sound library's path; empty for the one in Kelbo's library folder.
    explicit SystemAlerts(const QString &soundLibrary = {});
    ~SystemAlerts() override;

    void playBirthdaySound(const QString &clip) override;
    void beep() override;

private:
    void play(std::unique_ptr<ClipPlayer> &player, const QString &clip);
    bool loadSoundLibrary();

    QString m_soundLibrary;
    enum class Load { NotTried, Loaded, Failed } m_load = Load::NotTried;
    decltype(&kelbo_sound_new_player) m_newPlayer = nullptr;
    // Each made on its first use. Two players, so that a beep never cuts the tune short when
    // both fall in one pass.
    std::unique_ptr<ClipPlayer> m_tune;
    std::unique_ptr<ClipPlayer> m_beep;
};
