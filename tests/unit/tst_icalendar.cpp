// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/datafile.h"
#include "data/editortables.h"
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
        QString rule;            // empty for a one-day event
        QList<QDate> exceptions; // EXDATE
        QList<QDate> days;       // the days of [from, to] the event falls on
    };

    static QDate toDate(const icaltimetype &time) { return QDate(time.year, time.month, time.day); }

    static void collectDay(icalcomponent *, icaltime_span *span, void *days)
    {
        const icaltimetype time =
            icaltime_from_timet_with_zone(span->start, 1, icaltimezone_get_utc_timezone());
        static_cast<QList<QDate> *>(days)->append(toDate(time));
    }

    // Parses the calendar and, when from and to are given, expands every event over [from, to] as
    // libical does for a calendar program: its rule, less its exceptions, up to its end.
    static QList<Event> readBack(const QByteArray &text, const QDate &from = {},
                                 const QDate &to = {})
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
            event.start = toDate(icalcomponent_get_dtstart(c));
            event.end = toDate(icalcomponent_get_dtend(c));
            if (icalproperty *rrule = icalcomponent_get_first_property(c, ICAL_RRULE_PROPERTY)) {
                icalrecurrencetype rule = icalproperty_get_rrule(rrule);
                event.rule = QString::fromUtf8(icalrecurrencetype_as_string(&rule));
            }
            for (icalproperty *p = icalcomponent_get_first_property(c, ICAL_EXDATE_PROPERTY); p;
                 p = icalcomponent_get_next_property(c, ICAL_EXDATE_PROPERTY))
                event.exceptions.append(toDate(icalproperty_get_exdate(p)));
            if (from.isValid() && to.isValid()) {
                icaltimetype first = icaltime_null_date();
                first.year = from.year();
                first.month = from.month();
                first.day = from.day();
                icaltimetype after = first;
                const QDate next = to.addDays(1);
                after.year = next.year();
                after.month = next.month();
                after.day = next.day();
                icalcomponent_foreach_recurrence(c, first, after, collectDay, &event.days);
                event.days.removeIf([&](const QDate &day) { return day < from || day > to; });
            }
            events.append(event);
        }
        icalcomponent_free(calendar);
        return events;
    }

    // The exceptions in short: how many, the first and the last.
    static QString summarize(const QList<QDate> &days)
    {
        if (days.isEmpty())
            return QString();
        return QStringLiteral("%1: %2 to %3")
            .arg(days.size())
            .arg(days.first().toString(Qt::ISODate), days.last().toString(Qt::ISODate));
    }

    static QStringList uidsOf(const QByteArray &calendar)
    {
        QStringList list;
        for (const Event &event : readBack(calendar))
            list.append(event.uid);
        return list;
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
    // Each event, read back: its text (commas and semicolons survive), first day, rule and
    // exceptions. A yearly day past 28 February is two events: the leap years' (from the first
    // leap year, also when the year is not known) and the common years' (less the leap years, up
    // to the horizon); a dated one is one day.
    void eventsReadBack_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("exceptions");

        const QString leapOnly = QStringLiteral("FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2");
        QTest::newRow("birthday with a year") << "exchange.ini" << 0 << "Anniversaire de Marie"
                                              << "Année de naissance : 1970" << QDate(1970, 3, 15)
                                              << "FREQ=YEARLY;BYMONTHDAY=15;BYMONTH=3"
                                              << "";
        QTest::newRow("29 February without a year, leap years")
            << "exchange.ini" << 1 << "Anniversaire de Léo, dit ; Bissextil"
            << "" << QDate(1904, 2, 29) << leapOnly << "";
        QTest::newRow("29 February without a year, common years")
            << "exchange.ini" << 2 << "Anniversaire de Léo, dit ; Bissextil"
            << "" << QDate(1900, 3, 1) << "FREQ=YEARLY;UNTIL=21991231;BYMONTHDAY=1;BYMONTH=3"
            << "73: 1904-03-01 to 2196-03-01";
        QTest::newRow("31 April 2025 falls on 1 May") << "exchange.ini" << 4 << "Dentiste"
                                                      << "" << QDate(2025, 5, 1) << ""
                                                      << "";
        QTest::newRow("appointment without a year")
            << "exchange.ini" << 5 << "Noël"
            << "" << QDate(1900, 12, 25) << "FREQ=YEARLY;BYMONTHDAY=25;BYMONTH=12"
            << "";
        QTest::newRow("29 February 1997, leap years from 2000")
            << "leap-days.ini" << 4 << "Anniversaire de Hugo"
            << "Année de naissance : 1997" << QDate(2000, 2, 29) << leapOnly << "";
        QTest::newRow("29 February 1997, common years")
            << "leap-days.ini" << 5 << "Anniversaire de Hugo"
            << "Année de naissance : 1997" << QDate(1997, 3, 1)
            << "FREQ=YEARLY;UNTIL=21991231;BYMONTHDAY=1;BYMONTH=3"
            << "49: 2000-03-01 to 2196-03-01";
        QTest::newRow("31 February 2000, every fourth year less 2100")
            << "leap-days.ini" << 6 << "Anniversaire de Inès"
            << "Année de naissance : 2000" << QDate(2000, 3, 2)
            << "FREQ=YEARLY;UNTIL=21991231;INTERVAL=4;BYMONTHDAY=2;BYMONTH=3"
            << "1: 2100-03-02 to 2100-03-02";
        QTest::newRow("31 February 2000, common years")
            << "leap-days.ini" << 7 << "Anniversaire de Inès"
            << "Année de naissance : 2000" << QDate(2001, 3, 3)
            << "FREQ=YEARLY;UNTIL=21991231;BYMONTHDAY=3;BYMONTH=3"
            << "48: 2004-03-03 to 2196-03-03";
        QTest::newRow("30 February every year, leap years")
            << "leap-days.ini" << 10 << "Relevé"
            << "" << QDate(1904, 3, 1)
            << "FREQ=YEARLY;UNTIL=21991231;INTERVAL=4;BYMONTHDAY=1;BYMONTH=3"
            << "1: 2100-03-01 to 2100-03-01";
        QTest::newRow("29 February 2027 falls on 1 March") << "leap-days.ini" << 12 << "Contrôle"
                                                           << "" << QDate(2027, 3, 1) << ""
                                                           << "";
        QTest::newRow("29 February 2028") << "leap-days.ini" << 13 << "Contrôle"
                                          << "" << QDate(2028, 2, 29) << ""
                                          << "";
    }

    void eventsReadBack()
    {
        QFETCH(QString, file);
        QFETCH(int, index);
        QFETCH(QString, summary);
        QFETCH(QString, description);
        QFETCH(QDate, start);
        QFETCH(QString, rule);
        QFETCH(QString, exceptions);

        const QList<Event> events = readBack(exportOf(fixture(file), stamp()));
        QCOMPARE(events.size(), file == QLatin1String("exchange.ini") ? 6 : 14);
        const Event &event = events.at(index);
        QCOMPARE(event.summary, summary);
        QCOMPARE(event.description, description);
        QCOMPARE(event.start, start);
        QCOMPARE(event.end, start.addDays(1));
        QCOMPARE(event.rule, rule);
        QCOMPARE(summarize(event.exceptions), exceptions);
    }

    // The same entries give the same UIDs at every export, and no two events share one: not two
    // identical entries, not the two events of a day past 28 February, not a birthday and an
    // appointment of the same name and day.
    void uidsAreStableAndDistinct_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("events");
        QTest::newRow("exchange.ini") << "exchange.ini" << 6;
        QTest::newRow("leap-days.ini") << "leap-days.ini" << 14;
    }

    void uidsAreStableAndDistinct()
    {
        QFETCH(QString, file);
        QFETCH(int, events);
        const QByteArray data = fixture(file);
        const QStringList first = uidsOf(exportOf(data, stamp()));
        QCOMPARE(first.size(), events);
        QCOMPARE(QSet<QString>(first.begin(), first.end()).size(), events);
        QCOMPARE(uidsOf(exportOf(data, stamp().addDays(40))), first);
    }

    // An entry keeps its UIDs as long as its kind, name, day and month stay: a corrected year
    // updates the events a calendar already holds. Another name, day or month is another entry;
    // the other entries keep theirs.
    void uidsFollowTheEntry_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QList<int>>("changed");

        QTest::newRow("year of birth corrected")
            << "exchange.ini" << QByteArray("03\r\n1970\r\nMarie")
            << QByteArray("03\r\n1971\r\nMarie") << QList<int>{};
        QTest::newRow("year of birth of 29 February given")
            << "exchange.ini" << QByteArray("02\r\n 0 \r\nL") << QByteArray("02\r\n1996\r\nL")
            << QList<int>{};
        QTest::newRow("year of an identical entry corrected")
            << "leap-days.ini" << QByteArray(" 0 \r\nNo\xe9\r\n29")
            << QByteArray("1992\r\nNo\xe9\r\n29") << QList<int>{};
        QTest::newRow("year of an appointment changed")
            << "exchange.ini" << QByteArray("2025\r\nDentiste") << QByteArray("2026\r\nDentiste")
            << QList<int>{};
        QTest::newRow("dated appointment made yearly")
            << "exchange.ini" << QByteArray("2025\r\nDentiste") << QByteArray(" 0 \r\nDentiste")
            << QList<int>{};
        QTest::newRow("name changed")
            << "exchange.ini" << QByteArray("Dentiste") << QByteArray("Garagiste") << QList<int>{4};
        QTest::newRow("day changed") << "exchange.ini" << QByteArray("31\r\n04\r\n2025")
                                     << QByteArray("30\r\n04\r\n2025") << QList<int>{4};
        QTest::newRow("month changed") << "exchange.ini" << QByteArray("25\r\n12\r\n 0 ")
                                       << QByteArray("25\r\n11\r\n 0 ") << QList<int>{5};
        QTest::newRow("29 February moved to 30 February")
            << "exchange.ini" << QByteArray("29\r\n02\r\n 0 ") << QByteArray("30\r\n02\r\n 0 ")
            << QList<int>{1, 2};
    }

    void uidsFollowTheEntry()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QList<int>, changed);

        const QByteArray unedited = fixture(file);
        const qsizetype at = unedited.indexOf(before);
        QVERIFY(at >= 0);
        const QByteArray edited = QByteArray(unedited).replace(at, before.size(), after);
        const QStringList first = uidsOf(exportOf(unedited, stamp()));
        const QStringList second = uidsOf(exportOf(edited, stamp()));
        QCOMPARE(second.size(), first.size());
        QCOMPARE(QSet<QString>(second.begin(), second.end()).size(), second.size());
        for (int i = 0; i < first.size(); ++i)
            QVERIFY2((second.at(i) != first.at(i)) == changed.contains(i),
                     qPrintable(QString::number(i)));
    }

    // For every entry of a generated table and every day of eight years, the calendar's expanded
    // events fall on that day exactly once when the reminder pass lists the entry as today, and
    // never otherwise (the two events of a day past 28 February never on the same day).
    void occurrencesAreThePassesDays_data()
    {
        QTest::addColumn<int>("firstYear");
        QTest::newRow("2024 to 2031") << 2024;
        QTest::newRow("2096 to 2103, 2100 is a common year") << 2096;
        QTest::newRow("1900 to 1907, the first years of the yearly events") << 1900;
        QTest::newRow("2192 to 2199, up to the horizon") << 2192;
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
                const int birthYear =
                    random.bounded(3) == 0 ? 0 : random.bounded(firstYear - 130, firstYear);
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

        // Calendar: summary (the name) -> the days of its events.
        QMap<QString, QList<QDate>> calendarDays;
        for (const Event &event :
             readBack(exportICalendar(birthdays, appointments, stamp()), from, to))
            calendarDays[QString(event.summary).remove(QStringLiteral("Anniversaire de "))] +=
                event.days;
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
                const qsizetype events = it.value().count(day);
                if (events != (passNames.contains(it.key()) ? 1 : 0))
                    mismatches.append(QStringLiteral("%1 on %2: pass %3, calendar %4")
                                          .arg(it.key(), day.toString(Qt::ISODate))
                                          .arg(passNames.contains(it.key()))
                                          .arg(events));
            }
        }
        QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 10).join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestICalendar)
#include "tst_icalendar.moc"
