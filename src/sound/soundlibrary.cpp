// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopsoundsettings.h"
#include "eventsounds.h"

#include <canberra.h>
#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>

namespace
{
// The id the sound plays under.
constexpr std::uint32_t SoundId = 1;

// The event id under which the files play: no sound theme has it, so libcanberra plays the file
// it is given instead.
constexpr const char *FileEvent = "kelbo-clip";

// The end of a sound, which libcanberra tells from its own thread.
class Finish
{
public:
    static void told(ca_context *, std::uint32_t, int error, void *finish)
    {
        static_cast<Finish *>(finish)->end(error);
    }

    void end(int error)
    {
        const std::lock_guard lock(m_mutex);
        m_error = error;
        m_ended = true;
        m_changed.notify_all();
    }

    int wait()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_ended; });
        return m_error;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_ended = false;
    int m_error = CA_SUCCESS;
};

class CanberraSounds final : public EventSounds
{
public:
    // The desktop's settings are read (GNOME's through a program of GLib's) while the sound
    // server's connection is made: a sound starts that much sooner.
    CanberraSounds() : m_settings(std::async(std::launch::async, desktopEventSoundSettings))
    {
        m_error = ca_context_create(&m_context);
        if (m_error != CA_SUCCESS)
            return;
        ca_context_change_props(m_context, CA_PROP_APPLICATION_NAME, "Kelbo",
                                CA_PROP_APPLICATION_ID, "io.github.kelbo.kelbo",
                                CA_PROP_APPLICATION_ICON_NAME, "kelbo", nullptr);
        // A connection that fails now is tried again, and its failure told, by the sound.
        ca_context_open(m_context);
    }

    ~CanberraSounds() override
    {
        if (m_error == CA_SUCCESS)
            ca_context_destroy(m_context);
    }

    const char *playEvent(const char *eventId, Started started) override
    {
        return play(eventId, nullptr, started);
    }

    const char *playFile(const char *path, Started started) override
    {
        return play(FileEvent, path, started);
    }

private:
    const char *play(const char *eventId, const char *file, Started started)
    {
        if (m_error != CA_SUCCESS)
            return ca_strerror(m_error);
        // Read at every sound but the first, which takes those read at the start.
        const EventSoundSettings settings =
            m_settings.valid() ? m_settings.get() : desktopEventSoundSettings();
        ca_context_change_props(m_context, CA_PROP_CANBERRA_ENABLE, settings.enabled ? "1" : "0",
                                CA_PROP_CANBERRA_XDG_THEME_NAME, settings.theme.c_str(), nullptr);
        ca_proplist *properties = nullptr;
        int error = ca_proplist_create(&properties);
        if (error != CA_SUCCESS)
            return ca_strerror(error);
        ca_proplist_sets(properties, CA_PROP_EVENT_ID, eventId);
        // The "event" role is what the sound server applies the desktop's alert volume to.
        ca_proplist_sets(properties, CA_PROP_MEDIA_ROLE, "event");
        // A file is streamed at once, without first asking the server's sample cache for it.
        if (file) {
            ca_proplist_sets(properties, CA_PROP_MEDIA_FILENAME, file);
            ca_proplist_sets(properties, CA_PROP_CANBERRA_CACHE_CONTROL, "never");
        }
        Finish finish;
        error = ca_context_play_full(m_context, SoundId, properties, &Finish::told, &finish);
        ca_proplist_destroy(properties);
        // The sound has begun; it plays to its end, and the player ends with it.
        if (error == CA_SUCCESS) {
            if (started)
                started();
            error = finish.wait();
        }
        return error == CA_SUCCESS || error == CA_ERROR_DISABLED ? nullptr : ca_strerror(error);
    }

    std::future<EventSoundSettings> m_settings;
    ca_context *m_context = nullptr;
    int m_error = CA_SUCCESS;
};
} // namespace

extern "C" __attribute__((visibility("default"))) EventSounds *kelbo_sound_new_player()
{
    return new CanberraSounds;
}
