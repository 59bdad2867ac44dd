// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/datafile.h"
#include "data/textcodec.h"
#include "exchange/icalendar.h"
#include "scan/scan.h"
#include "testsupport.h"

#include <libical/ical.h>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTimeZone>

// The iCalendar export, read back with libical: its events, their UIDs, and the days a calendar
// program expands them to against the days the reminder pass announces.
class TestICalendar : public QObject
{
    Q_OBJECT

private:
    struct Event {
        QString uid;
        QString summary;
        QString description;
        QDate start;
        QDate end;
        QString rule;     // empty for a one-day event
        QSet<QDate> days; // the days of [from, to] the event falls on
    };

    static QDate toDate(const icaltimetype &time) { return QDate(time.year, time.month, time.day); }

    // Parses the calendar and expands every event over [from, to].
    static QList<Event> readBack(const QByteArray &text, const QDate &from, const QDate &to)
    {
        QList<Event> events;
        icalcomponent *calendar = icalparser_parse_string(text.constData());
        if (!calendar)
            return events;
        for (icalcomponent *c = icalcomponent_get_first_component(calendar, ICAL_VEVENT_COMPONENT);
             c; c = icalcomponent_get_next_component(calendar, ICAL_VEVENT_COMPONENT)) {
            Event event;
            event.uid = QString::fromUtf8(icalcomponent_get_uid(c));
            event.summary = QString::fromUtf8(icalcomponent_get_summary(c));
            event.description = QString::fromUtf8(icalcomponent_get_description(c));
            const icaltimetype start = icalcomponent_get_dtstart(c);
            event.start = toDate(start);
            event.end = toDate(icalcomponent_get_dtend(c));
            icalproperty *rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY);
            if (!rrule) {
                if (event.start >= from && event.start <= to)
                    event.days.insert(event.start);
            } else {
                const icalrecurrencetype rule = icalproperty_get_rrule(rrule);
                event.rule = QString::fromUtf8(
                    icalrecurrencetype_as_string(const_cast<icalrecurrencetype *>(&rule)));
                icalrecur_iterator *it = icalrecur_iterator_new(rule, start);
                for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t);
                     t = icalrecur_iterator_next(it)) {
                    const QDate day = toDate(t);
                    if (day > to)
                        break;
                    if (day >= from)
                        event.days.insert(day);
                }
                icalrecur_iterator_free(it);
            }
            events.append(event);
        }
        icalcomponent_free(calendar);
        return events;
    }

    static QByteArray exportOf(const QByteArray &dataFile, const QDateTime &stamp)
    {
        const EditorTables tables = LoadEditorTables(dataFile);
        return exportICalendar(tables.BirthdayTable, tables.AppointmentTable, stamp);
    }

    static const QDateTime &stamp()
    {
        static const QDateTime time(QDate(2026, 1, 2), QTime(10, 0), QTimeZone::utc());
        return time;
    }

private slots:
    // Each event, read back: its text (commas and semicolons survive), first day and rule.
    void eventsReadBack_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("rule");

        QTest::newRow("birthday with a year") << 0 << "Anniversaire de Marie"
                                              << "Année de naissance : 1970" << QDate(1970, 3, 15)
                                              << "FREQ=YEARLY;BYMONTHDAY=15;BYMONTH=3";
        QTest::newRow("29 February without a year")
            << 1 << "Anniversaire de Léo, dit ; Bissextil"
            << "" << QDate(1900, 3, 1) << "FREQ=YEARLY;BYYEARDAY=60";
        QTest::newRow("31 April 2025 falls on 1 May") << 3 << "Dentiste"
                                                      << "" << QDate(2025, 5, 1) << "";
        QTest::newRow("appointment without a year")
            << 4 << "Noël"
            << "" << QDate(1900, 12, 25) << "FREQ=YEARLY;BYMONTHDAY=25;BYMONTH=12";
    }

    void eventsReadBack()
    {
        QFETCH(int, index);
        QFETCH(QString, summary);
        QFETCH(QString, description);
        QFETCH(QDate, start);
        QFETCH(QString, rule);

        const QList<Event> events =
            readBack(exportOf(fixture("exchange.ini"), stamp()), QDate(1900, 1, 1), QDate());
        QCOMPARE(events.size(), 5);
        const Event &event = events.at(index);
        QCOMPARE(event.summary, summary);
        QCOMPARE(event.description, description);
        QCOMPARE(event.start, start);
        QCOMPARE(event.end, start.addDays(1));
        QCOMPARE(event.rule, rule);
    }

    // The same entries give the same UIDs at every export; no two events share one, not even two
    // identical entries; an entry changed gets a new one, the others keep theirs.
    void uidsAreStableAndDistinct()
    {
        const QByteArray file = fixture("exchange.ini");
        const auto uids = [](const QByteArray &calendar) {
            QStringList list;
            for (const Event &event : readBack(calendar, QDate(), QDate()))
                list.append(event.uid);
            return list;
        };
        const QStringList first = uids(exportOf(file, stamp()));
        QCOMPARE(first.size(), 5);
        QCOMPARE(QSet<QString>(first.begin(), first.end()).size(), 5);
        QCOMPARE(uids(exportOf(file, stamp().addDays(40))), first);

        QByteArray changed = file;
        changed.replace("Dentiste", "Garagiste");
        const QStringList after = uids(exportOf(changed, stamp()));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(after.at(i) == first.at(i), i != 3);
    }

    // For every entry of a generated table and every day of eight years, the calendar's expanded
    // event falls on that day exactly when the reminder pass lists the entry as today.
    void occurrencesAreThePassesDays_data()
    {
        QTest::addColumn<int>("firstYear");
        QTest::newRow("2024 to 2031") << 2024;
        QTest::newRow("2096 to 2103, 2100 is a common year") << 2096;
    }

    void occurrencesAreThePassesDays()
    {
        QFETCH(int, firstYear);
        const QDate from(firstYear, 1, 1);
        const QDate to(firstYear + 7, 12, 31);

        // Every day and month the editor lets through, as a birthday (with or without a year of
        // birth) and as a yearly appointment; dated appointments at random within the years,
        // and on 29 February of each year.
        QRandomGenerator random(firstYear);
        EntryTable birthdays;
        EntryTable appointments;
        const auto text = [](int n) {
            return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
        };
        for (int month = 1; month <= 12; ++month) {
            for (int day = 1; day <= 31; ++day) {
                const QString date = text(day) + u'-' + text(month);
                const int birthYear = random.bounded(3) == 0 ? 0 : random.bounded(1900, firstYear);
                birthdays.append(entry(Cell(text(day)), Cell(text(month)),
                                       birthYear ? Cell(QString::number(birthYear)) : Cell(0),
                                       QStringLiteral("B-") + date));
                appointments.append(entry(Cell(text(day)), Cell(text(month)), Cell(0),
                                          QStringLiteral("Y-") + date));
            }
        }
        for (int year = firstYear; year <= to.year(); ++year) {
            appointments.append(entry(Cell("29"), Cell("02"), Cell(QString::number(year)),
                                      QStringLiteral("D-29-02-%1").arg(year)));
            for (int i = 0; i < 30; ++i) {
                const int day = random.bounded(1, 32);
                const int month = random.bounded(1, 13);
                appointments.append(entry(
                    Cell(text(day)), Cell(text(month)), Cell(QString::number(year)),
                    QStringLiteral("D-%1-%2-%3-%4").arg(text(day), text(month)).arg(year).arg(i)));
            }
        }

        // Calendar: summary (the name) -> the days of its event.
        QMap<QString, QSet<QDate>> calendarDays;
        for (const Event &event :
             readBack(exportICalendar(birthdays, appointments, stamp()), from, to))
            calendarDays.insert(QString(event.summary).remove(QStringLiteral("Anniversaire de ")),
                                event.days);
        QCOMPARE(calendarDays.size(), birthdays.count() + appointments.count());

        const QByteArray file =
            encodeDataFile(formatDataFile(Settings::defaults(), birthdays, appointments));
        static const QRegularExpression birthdayToday(
            QStringLiteral("^C'est l'anniversaire (?:de )?(B-\\S+)"));
        static const QRegularExpression appointmentToday(
            QStringLiteral("^Aujourd'hui dernier jour pour : (\\S+)$"));
        QStringList mismatches;
        for (QDate day = from; day <= to; day = day.addDays(1)) {
            const ScanResult result = ScanReminders(file, day);
            QSet<QString> passNames;
            for (const QString &line : result.List2)
                passNames.insert(birthdayToday.match(line).captured(1));
            for (const QString &line : result.List3) {
                const QRegularExpressionMatch match = appointmentToday.match(line);
                if (match.hasMatch())
                    passNames.insert(match.captured(1));
            }
            QVERIFY(!passNames.contains(QString()));
            for (auto it = calendarDays.cbegin(); it != calendarDays.cend(); ++it) {
                if (it.value().contains(day) != passNames.contains(it.key()))
                    mismatches.append(QStringLiteral("%1 on %2: pass %3, calendar %4")
                                          .arg(it.key(), day.toString(Qt::ISODate))
                                          .arg(passNames.contains(it.key()))
                                          .arg(it.value().contains(day)));
            }
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 10).join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestICalendar)
#include "tst_icalendar.moc"
