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
    // The system beep of an appointment of today.
    virtual void beep() = 0;
};

// The real sounds: the clip through the sound system, the beep through the window system.
// A clip that cannot be played stays silent; nothing is reported.
class SystemAlerts : public Alerts
{
public:
    SystemAlerts();
    ~SystemAlerts() override;

    void playBirthdaySound(const QString &clip) override;
    void beep() override;

private:
    // Made on the first clip only: opening the sound system costs time at start-up.
    std::unique_ptr<QSoundEffect> m_effect;
};
