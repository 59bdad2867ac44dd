// SPDX-License-Identifier: GPL-3.0-or-later
#include "daywatch.h"

#include "ui/clock.h"

#include <QDateTime>

namespace
{
constexpr int MinuteMs = 60 * 1000;
// Timers may fire a little early; a look just after midnight is sure to see the new date.
constexpr int AfterMidnightMs = 1000;
} // namespace

DayWatch::DayWatch(const Clock &clock, QObject *parent) : QObject(parent), m_clock(clock)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        check();
        arm();
    });
    arm();
}

void DayWatch::passMade(const QDate &day)
{
    m_day = day;
}

void DayWatch::check()
{
    const QDate today = m_clock.today();
    // Before any pass the day is invalid and nothing is emitted. Any date other than the last
    // pass's counts, an earlier one too.
    if (!m_day.isValid() || today == m_day)
        return;
    m_day = today;
    emit dayChanged();
}

int DayWatch::msecsToNextCheck(const QDateTime &now)
{
    QDateTime midnight = now;
    midnight.setDate(now.date().addDays(1));
    midnight.setTime(QTime(0, 0));
    // An invalid midnight, one the time zone skips, gives the plain minute.
    if (!midnight.isValid())
        return MinuteMs;
    const qint64 wait = now.msecsTo(midnight) + AfterMidnightMs;
    // At 23:59:30 the wait is 30000 + 1000 = 31000 ms. At noon the wait exceeds a minute, so a
    // minute is used.
    return wait > 0 && wait < MinuteMs ? int(wait) : MinuteMs;
}

void DayWatch::arm()
{
    m_timer.start(msecsToNextCheck(QDateTime::currentDateTime()));
}
