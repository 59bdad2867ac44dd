// SPDX-License-Identifier: GPL-3.0-or-later
#include "icalendar.h"

#include "scan/calendar.h"

#include <cstdlib>
#include <libical/ical.h>
#include <memory>
#include <QCryptographicHash>
#include <QSet>

namespace
{
// Yearly events of a date whose year is not known start in this year.
constexpr int FirstYear = 1900;

enum class Kind { Birthday, Appointment };

// A record's date as the pass reads it: day 1 to 31, month 1 to 12, a whole-number year.
struct RecordDate {
    int day;
    int month;
    qint64 year;
};

std::optional<RecordDate> recordDate(const Entry &entry)
{
    const auto day = entry.day.toNumber();
    const auto month = entry.month.toNumber();
    const auto year = entry.year.toNumber();
    if (!day || !month || !year || *day < 1 || *day > 31 || *month < 1 || *month > 12)
        return std::nullopt;
    return RecordDate{int(*day), int(*month), *year};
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

// The yearly rule that lands where the pass does. A real date of every year is that month and
// day. January and February count days from 1 January whatever the year, so a day past the end
// of February (29 to 31) is a day of the year: 29 February is day 60, that is 29 February in a
// leap year and 1 March in a common one. From March on both counts move with February, so the
// 31st of a 30-day month is the first of the next month every year.
icalrecurrencetype yearlyRule(int month, int day)
{
    icalrecurrencetype rule;
    icalrecurrencetype_clear(&rule);
    rule.freq = ICAL_YEARLY_RECURRENCE;
    if (month == 2 && day > 28) {
        rule.by_year_day[0] = short(*DayOfYear(month, day, 28));
    } else {
        const QDate date = announcedDate(2001, month, day);
        rule.by_month[0] = short(date.month());
        rule.by_month_day[0] = short(date.day());
    }
    return rule;
}

class Calendar
{
public:
    explicit Calendar(const QDateTime &stamp)
        : m_calendar(icalcomponent_new_vcalendar()),
          m_stamp(icaltime_from_timet_with_zone(stamp.toSecsSinceEpoch(), 0,
                                                icaltimezone_get_utc_timezone()))
    {
        icalcomponent_add_property(m_calendar.get(), icalproperty_new_version("2.0"));
        icalcomponent_add_property(m_calendar.get(),
                                   icalproperty_new_prodid("-//Kelbo//Kelbo//FR"));
    }

    void addBirthday(const Entry &entry)
    {
        const auto date = recordDate(entry);
        if (!date)
            return;
        const QString name = entry.name.toText();
        const bool knownYear = date->year >= 1 && date->year <= 9999;
        icalcomponent *event =
            newEvent(Kind::Birthday, name, *date, QStringLiteral("Anniversaire de ") + name);
        if (knownYear)
            icalcomponent_add_property(
                event, icalproperty_new_description(
                           QStringLiteral("Année de naissance : %1").arg(date->year).toUtf8()));
        addDay(event,
               announcedDate(knownYear ? int(date->year) : FirstYear, date->month, date->day));
        icalcomponent_add_property(event,
                                   icalproperty_new_rrule(yearlyRule(date->month, date->day)));
    }

    void addAppointment(const Entry &entry)
    {
        const auto date = recordDate(entry);
        if (!date || date->year < 0 || date->year > 9999)
            return;
        const QString text = entry.name.toText();
        icalcomponent *event = newEvent(Kind::Appointment, text, *date, text);
        if (date->year == 0) {
            addDay(event, announcedDate(FirstYear, date->month, date->day));
            icalcomponent_add_property(event,
                                       icalproperty_new_rrule(yearlyRule(date->month, date->day)));
        } else {
            addDay(event, announcedDate(int(date->year), date->month, date->day));
        }
    }

    QByteArray text() const
    {
        char *text = icalcomponent_as_ical_string_r(m_calendar.get());
        const QByteArray bytes(text);
        std::free(text);
        return bytes;
    }

private:
    // A new event, already in the calendar, with its UID, stamp and summary.
    icalcomponent *newEvent(Kind kind, const QString &name, const RecordDate &date,
                            const QString &summary)
    {
        icalcomponent *event = icalcomponent_new_vevent();
        icalcomponent_add_component(m_calendar.get(), event);
        icalcomponent_add_property(event, icalproperty_new_uid(uid(kind, name, date).constData()));
        icalcomponent_add_property(event, icalproperty_new_dtstamp(m_stamp));
        icalcomponent_add_property(event, icalproperty_new_summary(summary.toUtf8().constData()));
        icalcomponent_add_property(event, icalproperty_new_transp(ICAL_TRANSP_TRANSPARENT));
        return event;
    }

    // All day long: from the date to the next day (DTEND is not part of the event).
    static void addDay(icalcomponent *event, const QDate &date)
    {
        icalcomponent_add_property(event, icalproperty_new_dtstart(icalDate(date)));
        icalcomponent_add_property(event, icalproperty_new_dtend(icalDate(date.addDays(1))));
    }

    // The same entry gives the same UID in every export; an identical second entry of the same
    // table gets a number after it, so that no two events share one.
    QByteArray uid(Kind kind, const QString &name, const RecordDate &date)
    {
        const QString key =
            QStringLiteral("%1\n%2\n%3\n%4\n%5")
                .arg(QLatin1String(kind == Kind::Birthday ? "birthday" : "appointment"), name)
                .arg(date.day)
                .arg(date.month)
                .arg(date.year);
        QByteArray uid =
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(32);
        const QByteArray base = uid;
        for (int copy = 2; m_uids.contains(uid); ++copy)
            uid = base + '-' + QByteArray::number(copy);
        m_uids.insert(uid);
        return uid + "@kelbo";
    }

    struct Free {
        void operator()(icalcomponent *component) const { icalcomponent_free(component); }
    };
    std::unique_ptr<icalcomponent, Free> m_calendar;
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
