// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <QString>

class QSoundEffect;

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
// is a clip too. A clip that cannot be played stays silent; nothing is reported.
class SystemAlerts : public Alerts
{
public:
    // The beep among the resources.
    static const QString BeepClip;

    SystemAlerts();
    ~SystemAlerts() override;

    void playBirthdaySound(const QString &clip) override;
    void beep() override;

private:
    // Each made on its first use only: opening the sound system costs time at start-up. Two
    // effects, so that a beep never cuts the tune short when both fall in one pass.
    std::unique_ptr<QSoundEffect> m_tune;
    std::unique_ptr<QSoundEffect> m_beep;
};
