// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The reason for a failed file operation, in French whatever the locale: a text of its own for
// each error a user can meet with files, folders, disks and shares; for any other, a French
// sentence with the error's number and the system's own text.
QString systemErrorText(int errorNumber);
