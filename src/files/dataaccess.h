// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What stands in the way of reading the data file and of saving it, found before a pass. Each
// text is a French sentence with the path and the reason; empty when nothing stands in the way.
struct DataAccess {
    QString readProblem;  // the file exists but cannot be read
    QString writeProblem; // a save could not write the file (or create its folder)
};

// Checks the data file at file, in folder, without creating or opening anything: a missing file
// is no read problem (a first run), a missing folder no write problem when it can be created.
DataAccess checkDataAccess(const QString &folder, const QString &file);
