// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The settings that an X11 desktop's settings manager publishes to every program (the XSETTINGS
// protocol, the _XSETTINGS_SETTINGS property of the manager's window): GNOME, Xfce, MATE,
// Cinnamon and Plasma's bridge for GTK programs all keep the event-sound switch and the sound
// theme there.

// A setting's value: a whole number or a text. Colours are left out: none is read.
using XSettingValue = std::variant<std::int32_t, std::string>;
using XSettings = std::map<std::string, XSettingValue, std::less<>>;

// The settings held in the property's bytes, in either byte order; nullopt when they are not one
// whole, well-formed list.
std::optional<XSettings> parseXSettings(std::string_view data);
