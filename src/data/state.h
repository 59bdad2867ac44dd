// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cell.h"

#include <QString>

// Fields named in PascalCase (StartupDelay, TrayTip, DataFilePath, …) keep the names the windows
// and their settings have always had, so that the code, the tests and the history say the same.

// The tray tooltip when no appointment of the coming fortnight is due.
inline const QString NoAppointmentTip = QStringLiteral("Aucun RDV");

// The three settings kept in the data file's "[Configuration]" section.
struct Settings {
    Cell StartupDelay;  // whole seconds, 0 to 59
    Cell ShowAtStartup; // 1 or 0
    Cell Active;        // 1 or 0

    // The values a first run starts with.
    static Settings defaults() { return {Cell(5), Cell(1), Cell(1)}; }

    // The delay as the start-up display uses it: a whole number of seconds from 0 to 59.
    int startupDelaySeconds() const;
    // Whether the first complete pass shows the main window: both flags other than 0.
    bool showsAtStartup() const { return !(ShowAtStartup == 0) && !(Active == 0); }

    friend bool operator==(const Settings &, const Settings &) = default;
};

// Everything the program shares for a whole run. The application owns one and hands it to the
// windows by reference.
struct KelboState {
    QString DataFilePath;

    Settings settings;

    // Why the data file cannot be saved (or read) at the moment; empty when it can. The
    // configuration window then keeps saving off and says why.
    QString saveBlocked;

    QString TrayTip = NoAppointmentTip;
    bool SoundPlayed = false;
    bool StartupDone = false;
    bool HideRequested = false;
};
