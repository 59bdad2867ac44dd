// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cell.h"

// The three settings kept in the data file's "[Configuration]" section.
struct Settings {
    Cell StartupDelay;  // whole seconds, 0 to 59
    Cell ShowAtStartup; // 1 or 0
    Cell Active;        // 1 or 0

    // The values a first run starts with.
    static Settings defaults() { return {Cell(5), Cell(1), Cell(1)}; }

    // The delay as the start-up display uses it: a whole number of seconds from 0 to 59.
    int startupDelaySeconds() const;
    // Whether the first complete pass shows the main window: both flags other than 0.
    bool showsAtStartup() const { return !(ShowAtStartup == 0) && !(Active == 0); }

    friend bool operator==(const Settings &, const Settings &) = default;
};
