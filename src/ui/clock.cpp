// SPDX-License-Identifier: GPL-3.0-or-later
#include "clock.h"

QDate Clock::today() const
{
    // The system's local date, read anew at each call.
    return QDate::currentDate();
}
