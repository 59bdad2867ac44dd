// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/privatefile.h"

#include <QString>

// Turns the birthday tune on for a new user: copies the clip at clipPath (a resource) to the
// sound switch path, private, unless a switch file is already there.
Outcome<> installSoundSwitch(const QString &clipPath);
