// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopsoundsettings.h"
#include "eventsounds.h"

#include <canberra.h>
#include <cstdint>

namespace
{
// The ids the sounds play under: one per kind, so that a sound asked for again cancels only its
// own kind.
enum : std::uint32_t { ThemeEvent = 1, SoundFile = 2 };

// The event id under which the files play: no sound theme has it, so libcanberra plays the file
// it is given instead.
constexpr const char *FileEvent = "kelbo-clip";

class CanberraSounds final : public EventSounds
{
public:
    CanberraSounds()
    {
        m_error = ca_context_create(&m_context);
        if (m_error == CA_SUCCESS)
            ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Kelbo",
                                    CA_PROP_APPLICATION_ID, "io.github.kelbo.kelbo",
                                    CA_PROP_APPLICATION_ICON_NAME, "kelbo", nullptr);
    }

    // Cancels what still plays.
    ~CanberraSounds() override
    {
        if (m_error == CA_SUCCESS)
            ca_context_destroy(m_context);
    }

    const char *playEvent(const char *eventId) override
    {
        return play(ThemeEvent, eventId, nullptr);
    }

    const char *playFile(const char *path) override { return play(SoundFile, FileEvent, path); }

private:
    const char *play(std::uint32_t id, const char *eventId, const char *file)
    {
        if (m_error != CA_SUCCESS)
            return ca_strerror(m_error);
        // Read at every sound: the user may change them while Kelbo runs.
        const EventSoundSettings settings = desktopEventSoundSettings();
        ca_context_change_props(m_context, CA_PROP_CANBERRA_ENABLE, settings.enabled ? "1" : "0",
                                CA_PROP_CANBERRA_XDG_THEME_NAME, settings.theme.c_str(), nullptr);
        // Before the first sound opens the connection there is nothing to cancel, and libcanberra
        // says so by an error that changes nothing.
        ca_context_cancel(m_context, id);
        // The "event" role is what the sound server applies the desktop's alert volume to.
        const int error =
            file ? ca_context_play(m_context, id, CA_PROP_EVENT_ID, eventId, CA_PROP_MEDIA_FILENAME,
                                   file, CA_PROP_MEDIA_ROLE, "event", nullptr)
                 : ca_context_play(m_context, id, CA_PROP_EVENT_ID, eventId, CA_PROP_MEDIA_ROLE,
                                   "event", nullptr);
        return error == CA_SUCCESS || error == CA_ERROR_DISABLED ? nullptr : ca_strerror(error);
    }

    ca_context *m_context = nullptr;
    int m_error = CA_SUCCESS;
};
} // namespace

extern "C" __attribute__((visibility("default"))) EventSounds *kelbo_sound_new_player()
{
    return new CanberraSounds;
}
