// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QStringList>

// Runs the command-line modes without any window: --list (with --json, --days, --date), --waybar,
// --import (with --dry-run), --export-ics, --advance (to read or set the advance notices),
// --account-add (with --user, --password-stdin), --account-remove, --account-list, --sync, --help
// and --version. Gives the exit status when args asked for one of them, nothing when the windows
// should start.
std::optional<int> runCommandLine(const QStringList &args);
