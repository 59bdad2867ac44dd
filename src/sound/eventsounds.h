// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "modules/loader.h"

// The sound system lives in the kelbo-sound library, which the desktop program loads the first
// time a sound is about to play: a day without a sound never loads the desktop's event-sound
// library (libcanberra) and the sound server's client libraries it brings. This is what the two
// sides share.

// Plays sounds the way the desktop plays its event sounds: through the sound server as alerts,
// at the desktop's alert volume, and not at all while the desktop has event sounds turned off.
// Each kind of sound (a theme's event, a file) plays one at a time: asked for again while it
// plays, it starts over; the two kinds never cut each other short.
class EventSounds
{
public:
    virtual ~EventSounds() = default;
    // The sound theme's event eventId ("bell"). Null when it plays or when the desktop has event
    // sounds off; otherwise why it cannot play.
    virtual const char *playEvent(const char *eventId) = 0;
    // The sound file at path (WAV or Ogg Vorbis), the same way.
    virtual const char *playFile(const char *path) = 0;
};

// The library's one entry point: a new player, owned by the caller.
extern "C" EventSounds *kelbo_sound_new_player();

inline constexpr auto KelboSound = KELBO_MODULE("libkelbo-sound.so", kelbo_sound_new_player);
