// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktopsoundsettings.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

extern char **environ;

namespace
{
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

std::optional<xcb_atom_t> existingAtom(xcb_connection_t *c, const std::string &name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(name.size()), name.c_str()),
                              nullptr),
        &std::free);
    if (!reply || reply->atom == XCB_ATOM_NONE)
        return std::nullopt;
    return reply->atom;
}

// What the X11 settings manager of the display in DISPLAY publishes; nullopt without a display
// or a manager. A connection of its own, for the moment of the reading: the sound library does
// not know the toolkit's.
std::optional<XSettings> displaySettings()
{
    if (!std::getenv("DISPLAY"))
        return std::nullopt;
    int screen = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screen), &xcb_disconnect);
    xcb_connection_t *c = connection.get();
    if (xcb_connection_has_error(c))
        return std::nullopt;
    const auto selection = existingAtom(c, "_XSETTINGS_S" + std::to_string(screen));
    const auto property = existingAtom(c, "_XSETTINGS_SETTINGS");
    if (!selection || !property)
        return std::nullopt;
    Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, *selection), nullptr),
        &std::free);
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // Up to 1 MiB of settings, far more than any desktop publishes.
    constexpr std::uint32_t MaxLongs = 256 * 1024;
    Reply<xcb_get_property_reply_t> value(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, owner->owner, *property, *property, 0, MaxLongs), nullptr),
        &std::free);
    if (!value || value->format != 8 || value->bytes_after != 0)
        return std::nullopt;
    return parseXSettings(
        std::string_view(static_cast<const char *>(xcb_get_property_value(value.get())),
                         std::size_t(xcb_get_property_value_length(value.get()))));
}

// What a program prints on its standard output, when it ends with status 0 within the time
// given; its errors are thrown away. nullopt when it cannot run.
std::optional<std::string> outputOf(const char *const argv[], std::chrono::milliseconds limit)
{
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, argv[0], &actions, nullptr, const_cast<char *const *>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return std::nullopt;
    }
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ended = false;
    while (!ended) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{out[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, int(left.count())) == 0)
            break;
        char buffer[4096];
        const ssize_t got = read(out[0], buffer, sizeof buffer);
        if (got > 0)
            output.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            ended = true;
    }
    close(out[0]);
    if (!ended)
        kill(child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

// GNOME's sound settings as they are now, read by GLib's own gsettings tool: linking GIO would
// cost the running Kelbo more memory than the rest of its sound system.
GnomeSoundSettings gnomeSettings()
{
    static const char *const argv[] = {"gsettings", "list-recursively", "org.gnome.desktop.sound",
                                       nullptr};
    const std::optional<std::string> listing = outputOf(argv, std::chrono::seconds(2));
    return listing ? parseGnomeSoundSettings(*listing) : GnomeSoundSettings{};
}

// A GVariant text string ('freedesktop', "it's"), unquoted; nullopt for anything else.
std::optional<std::string> variantString(std::string_view text)
{
    if (text.size() < 2 || (text.front() != '\'' && text.front() != '"') ||
        text.back() != text.front())
        return std::nullopt;
    std::string value;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size())
            ++i;
        value += text[i];
    }
    return value;
}
} // namespace

GnomeSoundSettings parseGnomeSoundSettings(std::string_view listing)
{
    constexpr std::string_view Schema = "org.gnome.desktop.sound ";
    GnomeSoundSettings settings;
    while (!listing.empty()) {
        const std::size_t end = listing.find('\n');
        std::string_view line = listing.substr(0, end);
        listing.remove_prefix(end == std::string_view::npos ? listing.size() : end + 1);
        if (!line.starts_with(Schema))
            continue;
        line.remove_prefix(Schema.size());
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, space);
        const std::string_view value = line.substr(space + 1);
        if (key == "event-sounds" && (value == "true" || value == "false"))
            settings.eventSounds = value == "true";
        else if (key == "theme-name")
            settings.themeName = variantString(value);
    }
    return settings;
}

EventSoundSettings eventSoundSettings(const std::optional<XSettings> &xsettings,
                                      const GnomeSoundSettings &gnome)
{
    std::optional<bool> enabled;
    std::optional<std::string> theme;
    if (xsettings) {
        const auto on = xsettings->find("Net/EnableEventSounds");
        if (on != xsettings->end() && std::holds_alternative<std::int32_t>(on->second))
            enabled = std::get<std::int32_t>(on->second) != 0;
        const auto name = xsettings->find("Net/SoundThemeName");
        if (name != xsettings->end() && std::holds_alternative<std::string>(name->second))
            theme = std::get<std::string>(name->second);
    }
    EventSoundSettings settings;
    settings.enabled = enabled.value_or(gnome.eventSounds.value_or(settings.enabled));
    // An empty name is no choice: the next source's, or the default theme.
    for (const auto &name : {theme, gnome.themeName}) {
        if (name && !name->empty()) {
            settings.theme = *name;
            break;
        }
    }
    return settings;
}

EventSoundSettings desktopEventSoundSettings()
{
    const std::optional<XSettings> xsettings = displaySettings();
    // GNOME's settings only when the manager leaves something out (or there is none).
    GnomeSoundSettings gnome;
    if (!xsettings || !xsettings->contains("Net/EnableEventSounds") ||
        !xsettings->contains("Net/SoundThemeName"))
        gnome = gnomeSettings();
    return eventSoundSettings(xsettings, gnome);
}
