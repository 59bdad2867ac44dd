// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QObject>
#include <QTimer>

class Clock;

// Notices that the date has moved on since the last pass: just after midnight, and within a
// minute when the machine wakes from sleep on a later day or its clock is set forward. It looks
// at the clock once a minute at most, and once more just after midnight.
class DayWatch : public QObject
{
    Q_OBJECT

public:
    explicit DayWatch(const Clock &clock, QObject *parent = nullptr);

    // The day of the pass just made.
    void passMade(const QDate &day);
    // Compares today with the day of the last pass; emits dayChanged when they differ.
    void check();

    // How long to wait, from `now`, before the next look at the clock: a minute, or until just
    // after the coming midnight when that is sooner.
    static int msecsToNextCheck(const QDateTime &now);

signals:
    void dayChanged();

private:
    void arm();

    const Clock &m_clock;
    QDate m_day;
    QTimer m_timer{this};
};
