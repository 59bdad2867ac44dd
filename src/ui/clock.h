// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>

// Where the program takes today's date from. Tests put a fixed date in its place.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QDate today() const;
};
