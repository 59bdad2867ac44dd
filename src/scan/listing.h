// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "scan.h"

#include <QString>

// The pass's result as "kelbo --list" prints it: each list under its heading, each line
// indented by two blanks, as the window shows it (at most MaxListLines lines and the line that
// says how many more there are), then the tooltip.
QString formatListing(const ScanResult &result);
