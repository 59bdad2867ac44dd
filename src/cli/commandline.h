// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QStringList>

// Runs the command-line modes (--list, --waybar, --import, --export-ics, --advance, --help,
// --version) without any window. Gives the exit status when args asked for one of them, nothing
// when the windows should start.
std::optional<int> runCommandLine(const QStringList &args);
