// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "modules/loader.h"

// The sound system lives in the kelbo-sound library, which only the sound player loads: a small
// program of Kelbo's own (kelbo-play, beside the library) that the desktop program starts for
// each sound and that ends once the sound has played. Whatever the sound server does (a server
// that is stopped can hold a client for half a minute), the desktop program never waits for it,
// and it never loads the desktop's event-sound library (libcanberra) nor the sound server's client
// libraries. This is what the three sides share.

// Plays sounds the way the desktop plays its event sounds: through the sound server as alerts,
// at the desktop's alert volume, and not at all while the desktop has event sounds turned off.
// Each call returns once its sound has played; started(), when given, is called as it begins.
class EventSounds
{
public:
    using Started = void (*)();
    virtual ~EventSounds() = default;
    // The sound theme's event eventId ("bell"). Null once it has played, or when the desktop has
    // event sounds off; otherwise why it could not play.
    virtual const char *playEvent(const char *eventId, Started started) = 0;
    // The sound file at path (WAV or Ogg Vorbis), the same way.
    virtual const char *playFile(const char *path, Started started) = 0;
};

// The library's one entry point: a new player, owned by the caller.
extern "C" EventSounds *kelbo_sound_new_player();

inline constexpr auto KelboSound = KELBO_MODULE("libkelbo-sound.so", kelbo_sound_new_player);

// The sound player, in Kelbo's library folder beside the library:
//     kelbo-play LIBRARY event EVENT_ID
//     kelbo-play LIBRARY file PATH
// loads the sound library at LIBRARY and plays the theme's event or the file, then ends with one
// of these statuses; the reason, when there is one, is written on standard error. As the sound
// begins it writes SoundPlayerStarted on standard output.
inline constexpr const char *SoundPlayerFileName = "kelbo-play";
inline constexpr const char *SoundPlayerStarted = "playing\n";
enum SoundPlayerStatus : int {
    SoundPlayed = 0,   // played, or the desktop has event sounds off
    SoundFailed = 1,   // the sound could not play
    PlayerUsage = 2,   // not called as above
    NoSoundSystem = 3, // the library could not be loaded
};
// The longest a player lives, whatever the sound server does.
inline constexpr unsigned SoundPlayerLifeSeconds = 30;
