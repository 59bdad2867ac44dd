// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// Where Kelbo keeps the user's files.

// Kelbo's folder under the user's configuration location ($XDG_CONFIG_HOME/kelbo).
QString kelboFolder();
// The data file "Kelbconf.ini" in Kelbo's folder, found whatever the case of its name; the path
// it would have when it does not exist yet.
QString dataFilePath();
// The sound switch "Kelsnd.wav" beside the data file, found the same way.
QString soundSwitchPath();
// The existing file of that name in folder, whatever its case, or folder/name.
QString findFileIgnoringCase(const QString &folder, const QString &name);
