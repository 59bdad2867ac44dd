// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include <algorithm>

int Settings::startupDelaySeconds() const
{
    // A cell with no number counts as 0; 75 becomes 59.
    const qint64 seconds = StartupDelay.toNumber().value_or(0);
    return int(std::clamp<qint64>(seconds, 0, 59));
}
