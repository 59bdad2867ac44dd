// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <QString>

// kelbo --advance [VALUE]: the advance notices' setting (data/advancesetting.h). Without a value
// it prints the setting; "off" turns the notices off; one to three numbers from 1 to 30 turn them
// on with those leads ("7,1", "7, 1"). It prints the setting it leaves, and a running Kelbo
// follows it at once. Gives the exit status: 2 for a value it refuses, 1 when the setting's file
// cannot be read or written.
int advanceCommand(const std::optional<QString> &value);
