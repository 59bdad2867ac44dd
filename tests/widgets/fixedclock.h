// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/clock.h"

#include <QDate>

// A clock that stays on the date a test sets.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDate date) : date(date) {}
    QDate today() const override { return date; }

    QDate date;
};
