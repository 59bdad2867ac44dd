// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "xsettings.h"

#include <optional>
#include <string>
#include <string_view>

// What the desktop says about event sounds: whether they play at all, and the sound theme they
// come from. libcanberra reads neither by itself (its GTK part does, for GTK programs): Kelbo
// reads them where GTK does and hands them to it.
struct EventSoundSettings {
    bool enabled = true;
    std::string theme = "freedesktop";
};

// GNOME's sound settings ("org.gnome.desktop.sound"): "event-sounds" and "theme-name", each
// nullopt when absent.
struct GnomeSoundSettings {
    std::optional<bool> eventSounds;
    std::optional<std::string> themeName;
};

// The settings as the desktop has them now. Each is taken from the X11 settings manager
// (XSETTINGS: "Net/EnableEventSounds", "Net/SoundThemeName") when there is one that holds it,
// else from GNOME's settings (GSettings), which GTK reads on Wayland; else it keeps its default.
EventSoundSettings desktopEventSoundSettings();

// The same, from what the settings manager published (nullopt: no manager) and GNOME's settings.
EventSoundSettings eventSoundSettings(const std::optional<XSettings> &xsettings,
                                      const GnomeSoundSettings &gnome);

// GNOME's sound settings in the listing of `gsettings list-recursively org.gnome.desktop.sound`
// ("SCHEMA KEY VALUE" lines, values in GVariant's text form).
GnomeSoundSettings parseGnomeSoundSettings(std::string_view listing);
