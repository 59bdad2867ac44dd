// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The reason for a failed file operation, in French whatever the locale, for the errors a user
// meets (no space, file too large, permission denied, read-only file system, not a folder, is a
// folder, quota exceeded); the system's own text for the others.
QString systemErrorText(int errorNumber);
