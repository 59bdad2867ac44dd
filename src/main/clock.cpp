/*
 * Gives today's date from the system clock, in local time.
 */
#include "clock.h"

QDate Clock::today() const
{
    return QDate::currentDate();
}
