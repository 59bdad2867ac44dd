// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "modules/loader.h"

#include <QUrl>

// The sound system lives in the kelbo-sound library, which the desktop program loads the first
// time a clip is about to play: a day without a sound never loads the multimedia libraries (and
// the sound server's client libraries they bring). This is what the two sides share.

// Plays one clip at a time; a clip asked for again while it plays starts it over. A clip that
// cannot be played stays silent.
class ClipPlayer
{
public:
    virtual ~ClipPlayer() = default;
    virtual void play(const QUrl &clip) = 0;
};

// The library's one entry point: a new player, owned by the caller.
extern "C" ClipPlayer *kelbo_sound_new_player();

inline constexpr auto KelboSound = KELBO_MODULE("libkelbo-sound.so", kelbo_sound_new_player);
