// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <QObject>
#include <QString>

class QProcess;

// The two sounds of a reminder pass. Tests count the calls instead of hearing them.
class Alerts
{
public:
    virtual ~Alerts() = default;
    // The birthday tune.
    virtual void playBirthdaySound() = 0;
    // The beep of an appointment of today.
    virtual void beep() = 0;
    // Calls heard() once the tune asked for last has begun (or cannot be heard after all); at
    // once when no tune is on its way.
    virtual void whenTuneHeard(std::function<void()> heard) { heard(); }
};

// The real sounds, both through the sound system, as the desktop plays its event sounds: the
// birthday tune is Kelbo's Kelsnd.wav, played by its path; the beep is the sound theme's "bell"
// (the window system's bell is muted on most desktops and does not exist on Wayland). Each sound
// plays in a sound player of its own (sound/eventsounds.h), a process that this starts and never
// waits for: a sound server that hangs can hold the player, never the program's event loop. A
// player that has not ended after LongestSoundMs is stopped. Each kind of sound plays one at a
// time: asked for again while it plays, it starts over; the two kinds never cut each other short.
// Without the sound system (no player, or a library it cannot load) every sound stays silent,
// which is said once on stderr and never in a box. A sound that cannot play is said on stderr
// too.
class SystemAlerts : public QObject, public Alerts
{
    Q_OBJECT

public:
    // The sound theme's event that is the beep.
    static const char *const BeepEvent;
    // The birthday tune's file name in Kelbo's data folder.
    static const char *const TuneFile;
    // How long a player may take, from its start to the end of its sound.
    static constexpr int LongestSoundMs = 10000;

    // tune: the birthday tune's path; empty for Kelsnd.wav in Kelbo's data folder.
    // soundLibrary, player: the sound library's and the sound player's paths; empty for those in
    // Kelbo's library folder.
    explicit SystemAlerts(const QString &tune = {}, const QString &soundLibrary = {},
                          const QString &player = {});
    ~SystemAlerts() override;

    void playBirthdaySound() override;
    void beep() override;
    void whenTuneHeard(std::function<void()> heard) override;

    // A sound player is running.
    bool playing() const;
    // For tests: a shorter time before a player is stopped.
    void setLongestSound(int ms) { m_longestSoundMs = ms; }

private:
    enum Kind { Tune, Beep, KindCount };
    void play(Kind kind, const QString &what, const QString &sound);
    void ended(Kind kind, QProcess *player);
    void stop(Kind kind);
    void sayWhySilent(Kind kind, const QString &why) const;
    void goSilent(const QString &why);
    void tuneHeard();

    QString m_tune;
    QString m_soundLibrary;
    QString m_player;
    int m_longestSoundMs = LongestSoundMs;
    bool m_silent = false; // the sound system cannot be had
    std::array<QProcess *, KindCount> m_players{};
    std::function<void()> m_tuneHeard; // waits for the tune's player to say it has begun
};
