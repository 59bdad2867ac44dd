// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "datastore.h"
#include "settings.h"

#include <QString>

// Fields named in PascalCase (StartupDelay, TrayTip, DataFilePath, …) keep the names the windows
// and their settings have always had, so that the code, the tests and the history say the same.

// The tray tooltip when no appointment of the coming fortnight is due.
inline const QString NoAppointmentTip = QStringLiteral("Aucun RDV");

// Everything the program shares for a whole run. The application owns one and hands it to the
// windows by reference.
struct KelboState {
    QString DataFilePath;
    // The one door to the data file, for the whole run: it remembers that a file was read, so
    // that a file gone for a moment is never taken for a first run.
    DataStore store;

    Settings settings;

    // Why the data file cannot be saved (or read) at the moment; empty when it can. The
    // configuration window then keeps saving off and says why.
    QString saveBlocked;

    QString TrayTip = NoAppointmentTip;
    bool SoundPlayed = false;
    bool StartupDone = false;
    bool HideRequested = false;
};
