// SPDX-License-Identifier: GPL-3.0-or-later
// kelbo-play: plays one sound for the desktop program, in a process of its own (eventsounds.h), so
// that a sound server that hangs holds up this process only. It ends once the sound has played,
// and in any case after SoundPlayerLifeSeconds: a player whose program is gone still ends.

#include "eventsounds.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
void sayStarted()
{
    std::fputs(SoundPlayerStarted, stdout);
    std::fflush(stdout);
}
} // namespace

int main(int argc, char **argv)
{
    alarm(SoundPlayerLifeSeconds);
    if (argc != 4 || (std::strcmp(argv[2], "event") != 0 && std::strcmp(argv[2], "file") != 0)) {
        std::fputs("utilisation : kelbo-play BIBLIOTHÈQUE event|file SON\n", stderr);
        return PlayerUsage;
    }
    std::string error;
    const auto newPlayer = loadEntry(KelboSound, argv[1], &error);
    if (!newPlayer) {
        std::fputs(error.c_str(), stderr);
        return NoSoundSystem;
    }
    const std::unique_ptr<EventSounds> sounds(newPlayer());
    const char *why = std::strcmp(argv[2], "event") == 0 ? sounds->playEvent(argv[3], &sayStarted)
                                                         : sounds->playFile(argv[3], &sayStarted);
    if (why) {
        std::fputs(why, stderr);
        return SoundFailed;
    }
    return SoundPlayed;
}
