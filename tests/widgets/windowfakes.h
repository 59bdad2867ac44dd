#pragma once

#include "main/alerts.h"
#include "main/clock.h"

#include <QDate>
#include <QStringList>

// A clock that stays on the date a test sets.
class FixedClock : public Clock
{
public:
    explicit FixedClock(QDate date) : date(date) {}
    QDate today() const override { return date; }

    QDate date;
};

// Alerts that only count: the clips asked for and the beeps.
class CountingAlerts : public Alerts
{
public:
    void playBirthdaySound(const QString &clip) override { clips.append(clip); }
    void beep() override { ++beeps; }

    QStringList clips;
    int beeps = 0;
};
