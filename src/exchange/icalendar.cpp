// SPDX-License-Identifier: GPL-3.0-or-later
#include "icalendar.h"

#include "eventdates.h"
#include "scan/calendar.h"

#include <algorithm>
#include <cstdlib>
#include <libical/ical.h>
#include <memory>
#include <QCryptographicHash>
#include <QList>
#include <QSet>

namespace
{
enum class Kind { Birthday, Appointment };

bool isLeapYear(int year)
{
    return FebruaryLength(year) == 29;
}

// The day of year on which the pass announces day/month: the day-of-year count with that year's
// February, whatever the month's length.
QDate announcedDate(int year, int month, int day)
{
    const int dayOfYear = *DayOfYear(month, day, FebruaryLength(year));
    return QDate(year, 1, 1).addDays(dayOfYear - 1);
}

icaltimetype icalDate(const QDate &date)
{
    icaltimetype time = icaltime_null_date();
    time.year = date.year();
    time.month = date.month();
    time.day = date.day();
    return time;
}

// Every interval years on the month and day of first, up to until when it is given.
icalrecurrencetype yearlyRule(const QDate &first, int interval = 1, const QDate &until = {})
{
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    rule.interval = short(interval);
    rule.by_month[0] = short(first.month());
    rule.by_month_day[0] = short(first.day());
    if (until.isValid())
        rule.until = icalDate(until);
    return rule;
}

// One yearly event: its first day, its rule, the days it leaves out, and what its UID carries
// after the entry's own.
struct Series {
    QDate first;
    icalrecurrencetype rule;
    QList<QDate> exceptions;
    QByteArray uidSuffix;
};

// The yearly events that fall where the pass announces day/month every year from first on.
// January and February count days from 1 January whatever the year, and from March on both the
// calendar and the count move with February, so any other date is one month and day every year
// (31 April is 1 May). A day past 28 February is a day of the year: 29 February is day 60, that
// is 29 February in a leap year and 1 March in a common one (30 February 1 and 2 March, 31
// February 2 and 3 March). It becomes two series in forms that libical, khal (python-dateutil)
// and calcurse all expand alike: the leap years' day, and the common years' day with the leap
// years excepted. calcurse ignores BYYEARDAY, BYSETPOS and RDATE without a word, so a rule that
// names day 60 would lose 29 February there.
QList<Series> yearlySeries(int first, int month, int day)
{
    if (month != 2 || day <= 28) {
        const QDate date = announcedDate(first, month, day);
        return {Series{date, yearlyRule(date), {}, {}}};
    }
    const int pastLeapDay = day - 29;
    int leapYear = first;
    while (!isLeapYear(leapYear))
        ++leapYear;
    int commonYear = first;
    while (isLeapYear(commonYear))
        ++commonYear;
    // Eight years hold a leap and a common year whatever the start (1896 and 1904 are the leap
    // years around 1900).
    const int last = std::min(LastEventYear, std::max(ICalendarHorizonYear, first + 8));
    const QDate until(last, 12, 31);

    QList<Series> series;
    Series leap{QDate(leapYear, 2, 29).addDays(pastLeapDay), {}, {}, {}};
    if (pastLeapDay == 0) {
        // 29 February itself exists in leap years only: a yearly rule skips the common years.
        leap.rule = yearlyRule(leap.first);
    } else {
        // Every fourth year, less the common years among them (2100, 2200, ...).
        leap.rule = yearlyRule(leap.first, 4, until);
        for (int year = leapYear + 4; year <= last; year += 4) {
            if (!isLeapYear(year))
                leap.exceptions.append(QDate(year, 3, pastLeapDay));
        }
    }
    if (leapYear <= last)
        series.append(leap);

    Series common{QDate(commonYear, 3, 1 + pastLeapDay), {}, {}, "-common"};
    common.rule = yearlyRule(common.first, 1, until);
    for (int year = commonYear + 1; year <= last; ++year) {
        if (isLeapYear(year))
            common.exceptions.append(QDate(year, 3, 1 + pastLeapDay));
    }
    if (commonYear <= last)
        series.append(common);
    return series;
}

class Calendar
{
public:
    explicit Calendar(const QDateTime &stamp)
        : m_calendar(icalcomponent_new_vcalendar()), m_thisYear(stamp.toLocalTime().date().year()),
          m_stamp(icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0,
                                                icaltimezone_get_utc_timezone()))
    {
        icalcomponent_add_property(m_calendar.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(m_calendar.get(),
                                   icalproperty_new_prodid("-//Kelbo//Kelbo//FR"));
    }

    void addBirthday(const Entry &entry)
    {
        const auto date = birthdayEventDate(entry, m_thisYear);
        if (!date)
            return;
        const QString name = entry.name.toText();
        const QString description =
            date->year != 0 ? QStringLiteral("Année de naissance : %1").arg(date->year) : QString();
        addYearly(uid(Kind::Birthday, name, *date), QStringLiteral("Anniversaire de ") + name,
                  description, date->year != 0 ? date->year : FirstEventYear, *date);
    }

    void addAppointment(const Entry &entry)
    {
        const auto date = appointmentEventDate(entry);
        if (!date)
            return;
        const QString text = entry.name.toText();
        const QByteArray id = uid(Kind::Appointment, text, *date);
        if (date->year == 0)
            addYearly(id, text, QString(), FirstEventYear, *date);
        else
            addDay(newEvent(id, text, QString()),
                   announcedDate(date->year, date->month, date->day));
    }

    QByteArray text() const
    {
        char *text = icalcomponent_as_ical_string_r(m_calendar.get());
        const QByteArray bytes(text);
        std::free(text);
        return bytes;
    }

private:
    void addYearly(const QByteArray &id, const QString &summary, const QString &description,
                   int firstYear, const EventDate &date)
    {
        for (const Series &series : yearlySeries(firstYear, date.month, date.day)) {
            icalcomponent *event = newEvent(id + series.uidSuffix, summary, description);
            addDay(event, series.first);
            icalcomponent_add_property(event, icalproperty_new_rrule(series.rule));
            for (const QDate &day : series.exceptions)
                icalcomponent_add_property(event, icalproperty_new_exdate(icalDate(day)));
        }
    }

    // A new event, already in the calendar, with its UID, stamp, summary and description (when
    // there is one).
    icalcomponent *newEvent(const QByteArray &id, const QString &summary,
                            const QString &description)
    {
        icalcomponent *event = icalcomponent_new_vevent();
        icalcomponent_add_component(m_calendar.get(), event);
        icalcomponent_add_property(event, icalproperty_new_uid((id + "@kelbo").constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(m_stamp));
        icalcomponent_add_property(event, icalproperty_new_summary(summary.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        if (!description.isEmpty())
            icalcomponent_add_property(
                event, icalproperty_new_description(description.toUtf8().constData()));
        return event;
    }

    // All day long: from the date to the next day (DTEND is not part of the event).
    static void addDay(icalcomponent *event, const QDate &date)
    {
        icalcomponent_add_property(event, icalproperty_new_dtstart(icalDate(date)));
        icalcomponent_add_property(event, icalproperty_new_dtend(icalDate(date.addDays(1))));
    }

    // An entry is the same one as long as its kind, name, day and month stay: its year is only
    // told in the texts, so that correcting it updates the event instead of adding another. An
    // identical second entry of the same table gets a number after it, so that no two events
    // share one.
    QByteArray uid(Kind kind, const QString &name, const EventDate &date)
    {
        const QString key =
            QStringLiteral("%1\n%2\n%3\n%4")
                .arg(QLatin1String(kind == Kind::Birthday ? "birthday" : "appointment"), name)
                .arg(date.day)
                .arg(date.month);
        QByteArray uid =
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
        const QByteArray base = uid;
        for (int copy = 2; m_uids.contains(uid); ++copy)
            uid = base + '-' + QByteArray::number(copy);
        m_uids.insert(uid);
        return uid;
    }

    struct Free {
        void operator()(icalcomponent *component) const { icalcomponent_free(component); }
    };
    std::unique_ptr<icalcomponent, Free> m_calendar;
    int m_thisYear;
    icaltimetype m_stamp;
    QSet<QByteArray> m_uids;
};
} // namespace

QByteArray exportICalendar(const EntryTable &birthdays, const EntryTable &appointments,
                           const QDateTime &stamp)
{
    Calendar calendar(stamp);
    for (int i = 1; i <= birthdays.count(); ++i)
        calendar.addBirthday(birthdays.at(i));
    for (int i = 1; i <= appointments.count(); ++i)
        calendar.addAppointment(appointments.at(i));
    return calendar.text();
}
