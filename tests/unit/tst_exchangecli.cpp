// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/editortables.h"
#include "instance/singleinstance.h"
#include "kelborun.h"
#include "scan/scan.h"
#include "testsupport.h"

#include <libical/ical.h>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// "kelbo --import" and "kelbo --export-ics", run as the real binary against a private
// configuration folder; the import's request to a running Kelbo, answered by a SingleInstance.
class TestExchangeCommandLine : public QObject
{
    Q_OBJECT

private:
    using Run = KelboRun;

    static Run kelbo(const QTemporaryDir &config, const QStringList &args)
    {
        return runKelbo(config.path(), args);
    }

    static QString dataFile(const QTemporaryDir &config)
    {
        return config.filePath(QStringLiteral("kelbo/Kelbconf.ini"));
    }

    static void install(const QTemporaryDir &config, const QByteArray &bytes)
    {
        writeFile(dataFile(config), bytes);
    }

    // Both tables as "day/month/year name" lines.
    static QStringList tables(const QByteArray &bytes)
    {
        const EditorTables loaded = LoadEditorTables(bytes);
        QStringList lines;
        for (const EntryTable *table : {&loaded.BirthdayTable, &loaded.AppointmentTable}) {
            for (int i = 1; i <= table->count(); ++i) {
                const Entry &e = table->at(i);
                lines.append(
                    QStringLiteral("%1/%2/%3 %4")
                        .arg(e.day.toText(), e.month.toText(), e.year.toText(), e.name.toText()));
            }
            lines.append(QStringLiteral("--"));
        }
        return lines;
    }

    // The running Kelbo's lock and socket go to a private runtime folder of the test's own,
    // whose path is short enough for a socket wherever the build folder lies.
    QTemporaryDir m_runtime;

private slots:
    void initTestCase()
    {
        QVERIFY(m_runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    }

    // The summary on stdout; the file written by the atomic save, in the window's format, keeping
    // what was there; --dry-run writes nothing.
    void importWrites_data()
    {
        QTest::addColumn<QString>("dataFixture"); // empty: no data file yet
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("written"); // empty: the file stays as it was

        QTest::newRow("first import: default settings")
            << "" << false << "2 anniversaires ajoutés\n"
            << QStringList{"07/11/1967 Marie Curie", "04/07/1985 Éloïse Dupré", "--", "--"};
        QTest::newRow("first import, dry run: no file") << "" << true << "2 anniversaires ajoutés\n"
                                                        << QStringList();
        QTest::newRow("into a file: what was there stays, settings included")
            << "startup-off.ini" << false << "2 anniversaires ajoutés\n"
            << QStringList{"15/03/1970 Marie", "07/11/1967 Marie Curie", "04/07/1985 Éloïse Dupré",
                           "--", "--"};
        QTest::newRow("into a file, dry run")
            << "example.ini" << true << "2 anniversaires ajoutés\n"
            << QStringList();
    }

    void importWrites()
    {
        QFETCH(QString, dataFixture);
        QFETCH(bool, dryRun);
        QFETCH(QString, summary);
        QFETCH(QStringList, written);

        QTemporaryDir config;
        if (!dataFixture.isEmpty())
            install(config, fixture(dataFixture));
        const QByteArray before = contents(dataFile(config));
        QStringList args{QStringLiteral("--import"), fixturePath("vcard/v3-two-cards.vcf")};
        if (dryRun)
            args.append(QStringLiteral("--dry-run"));
        const Run run = kelbo(config, args);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.out, summary);
        QCOMPARE(run.status, 0);
        const QByteArray after = contents(dataFile(config));
        if (written.isEmpty()) {
            QCOMPARE(after, before);
            return;
        }
        QCOMPARE(tables(after), written);
        // The settings come through: those of the file, or a first run's.
        const QDate day(2026, 1, 1);
        const Settings expected =
            dataFixture.isEmpty() ? Settings::defaults()
                                  : ScanReminders(fixture(dataFixture), day, Settings()).settings;
        QVERIFY(ScanReminders(after, day, Settings()).settings == expected);
    }

    void importingTwiceChangesNothing()
    {
        QTemporaryDir config;
        install(config, fixture("example.ini"));
        const QStringList args{QStringLiteral("--import"),
                               fixturePath("vcard/v4-yearless-anniversary.vcf")};
        QCOMPARE(kelbo(config, args).status, 0);
        const QByteArray first = contents(dataFile(config));
        const Run again = kelbo(config, args);
        QCOMPARE(again.out, QStringLiteral("Aucun anniversaire ajouté, 3 déjà présents\n"));
        QCOMPARE(again.status, 0);
        QCOMPARE(contents(dataFile(config)), first);
    }

    // Status 2 when the contacts file cannot be read, 1 when the data file cannot take the import;
    // the reason in French, and the data file as it was.
    void importErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        QByteArray crowded = "Kelbodates\r\n\r\n[Configuration]\r\n 5 \r\n 1 \r\n 1 \r\n\r\n"
                             "[Date Anniversaire]\r\n";
        for (int i = 0; i < EntryTable::Capacity + 1; ++i)
            crowded += "01\r\n01\r\n 0 \r\nP" + QByteArray::number(i) + "\r\n";
        crowded += "\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n\r\n\r\n\r\n\r\n\r\n";

        QTest::newRow("no such file")
            << QStringList{"--import", "/nonexistent/contacts.vcf"} << fixture("example.ini") << 2
            << "Impossible de lire le fichier /nonexistent/contacts.vcf : fichier ou dossier "
               "introuvable\n";
        QTest::newRow("a folder") << QStringList{"--import", KELBO_FIXTURES}
                                  << fixture("example.ini") << 2
                                  << "Impossible de lire le fichier " KELBO_FIXTURES
                                     " : c'est un dossier, pas un fichier\n";
        QTest::newRow("no file name") << QStringList{"--import"} << fixture("example.ini") << 2
                                      << "Fichier manquant après --import.\nVoir « kelbo --help "
                                         "».\n";
        QTest::newRow("--dry-run alone") << QStringList{"--dry-run"} << fixture("example.ini") << 2
                                         << "--dry-run ne s'emploie qu'avec --import.\nVoir « "
                                            "kelbo --help ».\n";
        // The data file holds what a save would lose: the import says what, not another reason.
        QTest::newRow("a data file holding an entry that cannot be written back")
            << QStringList{"--import", fixturePath("vcard/v3-two-cards.vcf")}
            << fixture("control-name.ini") << 1
            << "Le fichier ne peut pas être réenregistré tel quel : le nom de l'anniversaire n° 2 "
               "est vide. L'import n'est pas enregistré, pour n'en rien perdre.\n";
        QTest::newRow("a data file holding lines no section takes")
            << QStringList{"--import", fixturePath("vcard/v3-two-cards.vcf")} << fixture("hole.ini")
            << 1
            << "Kelbo ne sait pas lire les lignes 14 à 16 et 20 à 23 du fichier de données (la "
               "première contient : « 03 »). L'import n'est pas enregistré, pour n'en rien "
               "perdre.\n";
        QTest::newRow("a data file holding more than a table can")
            << QStringList{"--import", fixturePath("vcard/v3-two-cards.vcf")} << crowded << 1
            << "Le fichier contient plus de 1000 entrées dans une liste : seules les 1000 "
               "premières peuvent être chargées. L'import n'est pas enregistré, pour n'en rien "
               "perdre.\n";
    }

    void importErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        QFETCH(QString, message);

        QTemporaryDir config;
        install(config, data);
        const Run run = kelbo(config, args);
        QCOMPARE(run.err, message);
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, status);
        QCOMPARE(contents(dataFile(config)), data);
    }

    // The calendar on stdout or in a file is the same, and libical reads it back.
    void exportWritesACalendar_data()
    {
        QTest::addColumn<bool>("toFile");
        QTest::newRow("standard output") << false;
        QTest::newRow("file") << true;
    }

    void exportWritesACalendar()
    {
        QFETCH(bool, toFile);
        QTemporaryDir config;
        install(config, fixture("exchange.ini"));
        const QString path = config.filePath(QStringLiteral("kelbo.ics"));
        QStringList args{QStringLiteral("--export-ics")};
        if (toFile)
            args.append(path);
        const Run run = kelbo(config, args);
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        const QByteArray calendar = toFile ? contents(path) : run.outBytes;
        QVERIFY(!toFile || run.out.isEmpty());

        icalcomponent *parsed = icalparser_parse_string(calendar.constData());
        QVERIFY(parsed);
        QStringList summaries;
        for (icalcomponent *c = icalcomponent_get_first_component(parsed, ICAL_VEVENT_COMPONENT); c;
             c = icalcomponent_get_next_component(parsed, ICAL_VEVENT_COMPONENT))
            summaries.append(QString::fromUtf8(icalcomponent_get_summary(c)));
        icalcomponent_free(parsed);
        QCOMPARE(summaries,
                 (QStringList{"Anniversaire de Marie", "Anniversaire de Léo, dit ; Bissextil",
                              "Anniversaire de Léo, dit ; Bissextil", "Anniversaire de Marie",
                              "Dentiste", "Noël"}));
    }

    void exportWithoutDataFile()
    {
        QTemporaryDir config;
        const Run run = kelbo(config, {QStringLiteral("--export-ics")});
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.startsWith(QStringLiteral("Aucun fichier de données trouvé")),
                 qPrintable(run.err));
        QCOMPARE(run.out, QString());
    }

    // An export that could not take the whole file (a blank line typed inside a section, more
    // entries than a table holds) refuses, with the reason, status 1: the old calendar stays and
    // nothing is printed as if it were the calendar.
    void exportRefusesAnIncompleteReading_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("toFile");
        QByteArray crowded = "Kelbodates\r\n\r\n[Configuration]\r\n 5 \r\n 1 \r\n 1 \r\n\r\n"
                             "[Date Anniversaire]\r\n";
        for (int i = 0; i < 1200; ++i)
            crowded += "01\r\n01\r\n 0 \r\nP" + QByteArray::number(i) + "\r\n";
        crowded += "\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n\r\n\r\n\r\n\r\n\r\n";
        const QString hole = QStringLiteral(
            "Kelbo ne sait pas lire les lignes 14 à 16 et 20 à 23 du fichier de données (la "
            "première contient : « 03 »).");
        const QString full = QStringLiteral("Le fichier contient plus de 1000 entrées dans une "
                                            "liste : seules les 1000 premières peuvent être "
                                            "chargées.");
        for (const bool toFile : {false, true}) {
            const char *where = toFile ? "into a file" : "on standard output";
            QTest::addRow("a blank line inside a section, %s", where)
                << fixture("hole.ini") << hole << toFile;
            QTest::addRow("1200 birthdays, %s", where) << crowded << full << toFile;
        }
    }

    void exportRefusesAnIncompleteReading()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, reason);
        QFETCH(bool, toFile);
        QTemporaryDir config;
        install(config, data);
        const QString path = config.filePath(QStringLiteral("kelbo.ics"));
        const QByteArray old = "BEGIN:VCALENDAR\r\nX-ANCIEN:oui\r\nEND:VCALENDAR\r\n";
        writeFile(path, old);
        QStringList args{QStringLiteral("--export-ics")};
        if (toFile)
            args.append(path);
        const Run run = kelbo(config, args);
        QCOMPARE(run.err, reason + QStringLiteral(" Le calendrier n'est pas exporté, pour ne rien "
                                                  "laisser de côté.\n"));
        QCOMPARE(run.out, QString());
        QCOMPARE(run.status, 1);
        QCOMPARE(contents(path), old);
        QCOMPARE(contents(dataFile(config)), data);
    }

    // The listings show what they can read and say, on the error output, which lines they could
    // not; the JSON carries their numbers, waybar's tooltip the sentence.
    void listingsSayWhatTheyLeaveOut_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown"); // found in the standard output
        const QStringList day{QStringLiteral("--date"), QStringLiteral("2026-03-12")};
        QTest::newRow("--list") << QStringList{"--list"} + day
                                << "Dans 3 jours, on fetera les 56 ans de Marie";
        QTest::newRow("--list --json")
            << QStringList{"--list", "--json"} + day << "\"unread_lines\":[14,15,16,20,21,22,23]";
        QTest::newRow("--waybar")
            << QStringList{"--waybar"} + day
            << "Dans 3 jours, on fetera les 56 ans de Marie\\nKelbo ne sait pas lire les lignes 14 "
               "à 16 et 20 à 23 du fichier de données";
    }

    void listingsSayWhatTheyLeaveOut()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, shown);
        QTemporaryDir config;
        install(config, fixture("hole.ini"));
        const Run run = kelbo(config, args);
        QCOMPARE(run.err, QStringLiteral("Kelbo ne sait pas lire les lignes 14 à 16 et 20 à 23 du "
                                         "fichier de données (la première contient : « 03 »).\n"));
        QVERIFY2(run.out.contains(shown), qPrintable(run.out));
        QCOMPARE(run.status, 0);
    }

    // A year of birth typed wrong on a phone: the import keeps the day and the month and says
    // which years it left; the lists tell no negative age, and the export writes only dates a
    // calendar reads (libical writes none past 3000: no "00000000" date).
    void impossibleYearsOfBirth()
    {
        QTemporaryDir config;
        install(config, fixture("example.ini"));
        const Run import =
            kelbo(config, {QStringLiteral("--import"), fixturePath("vcard/impossible-years.vcf")});
        QCOMPARE(import.err, QString());
        QCOMPARE(import.out,
                 QStringLiteral("4 anniversaires ajoutés, 3 années de naissance impossibles "
                                "ignorées (Futur, Loin, Ancien)\n"));
        QCOMPARE(import.status, 0);
        QCOMPARE(
            tables(contents(dataFile(config))),
            (QStringList{"15/03/1970 Marie", "12/04/00 Futur", "01/01/00 Loin", "06/05/00 Ancien",
                         "07/11/1867 Marie Curie", "--", "02/06/1999 Dentiste", "--"}));

        // The same years written into the file by hand.
        install(config, ::dataFile({"12|04|3019|Futur", "01|01|4501|Loin"}, {}));
        const Run list = kelbo(config, {"--list", "--date", "2026-12-31", "--days", "120"});
        QCOMPARE(list.status, 0);
        QVERIFY2(
            list.out.contains(QStringLiteral("Dans 1 jours, on fetera l'anniversaire de Loin")),
            qPrintable(list.out));
        QVERIFY2(!list.out.contains(QRegularExpression(QStringLiteral("-\\d"))),
                 qPrintable(list.out));
        const Run calendar = kelbo(config, {QStringLiteral("--export-ics")});
        QCOMPARE(calendar.err, QString());
        QCOMPARE(calendar.status, 0);
        QVERIFY(!calendar.outBytes.contains("00000000"));
        QVERIFY(calendar.outBytes.contains("DTSTART;VALUE=DATE:19000412"));
        QVERIFY(!calendar.outBytes.contains("Année de naissance"));
    }

    // An entry the export cannot write (a date the lists cannot read, an appointment past what
    // a calendar holds) is left out and named, status 1; the others are written.
    void exportNamesWhatItLeavesOut()
    {
        QTemporaryDir config;
        install(config, ::dataFile({"15|03|1970|Marie", "15|13|1970|Treizième mois"},
                                   {"02|06|3019|Lointain", "31|12|3000|Saint-Sylvestre",
                                    "30|12|3000|Avant-veille"}));
        const Run run = kelbo(config, {QStringLiteral("--export-ics")});
        QCOMPARE(run.err,
                 QStringLiteral(
                     "Non exporté : l'anniversaire n° 2 (Treizième mois, 15/13/1970) : date "
                     "illisible\n"
                     "Non exporté : le rendez-vous n° 1 (Lointain, 02/06/3019) : année au-delà de "
                     "3000\n"
                     "Non exporté : le rendez-vous n° 2 (Saint-Sylvestre, 31/12/3000) : année "
                     "au-delà de 3000\n"));
        QCOMPARE(run.status, 1);
        QVERIFY(!run.outBytes.contains("00000000"));
        QVERIFY(run.outBytes.contains("SUMMARY:Anniversaire de Marie"));
        QVERIFY(run.outBytes.contains("SUMMARY:Avant-veille"));
        QVERIFY(run.outBytes.contains("DTEND;VALUE=DATE:30001231"));
        QVERIFY(!run.outBytes.contains("Lointain"));
    }

    // Cards a full list could not take: the summary says so, and the status too.
    void importIntoAFullListFails()
    {
        QTemporaryDir config;
        QStringList birthdays;
        for (int i = 0; i < EntryTable::Capacity - 1; ++i)
            birthdays.append(QStringLiteral("01|01|0|P%1").arg(i));
        install(config, ::dataFile(birthdays, {}));
        const Run run =
            kelbo(config, {QStringLiteral("--import"), fixturePath("vcard/v3-two-cards.vcf")});
        QCOMPARE(run.out, QStringLiteral("1 anniversaire ajouté, 1 non ajouté, liste pleine à 1000 "
                                         "entrées (Éloïse Dupré)\n"));
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 1);
        QCOMPARE(LoadEditorTables(contents(dataFile(config))).BirthdayTable.count(),
                 EntryTable::Capacity);
    }

    // A running Kelbo is asked before the file is written: busy (its configuration window is
    // open) refuses the import and leaves the file alone; ready lets it through, and the running
    // one is told to read the file again once it is written.
    void importAsksTheRunningKelbo_data()
    {
        QTest::addColumn<bool>("busy");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::addColumn<QString>("runtime"); // the import's XDG_RUNTIME_DIR: "same" or ""
        const QString busyText =
            QStringLiteral("La fenêtre de configuration de Kelbo est ouverte : fermez-la "
                           "d'abord, puis relancez l'import.\n");
        QTest::newRow("configuration window open") << true << 1 << "" << busyText << "same";
        QTest::newRow("ready") << false << 0 << "2 anniversaires ajoutés\n"
                               << ""
                               << "same";
        // The import runs without the session's runtime folder (a cron job, ssh): it still finds
        // the running Kelbo, which keeps its socket there.
        QTest::newRow("configuration window open, the import without XDG_RUNTIME_DIR")
            << true << 1 << "" << busyText << "";
        QTest::newRow("ready, the import without XDG_RUNTIME_DIR")
            << false << 0 << "2 anniversaires ajoutés\n"
            << ""
            << "";
    }

    void importAsksTheRunningKelbo()
    {
        QFETCH(bool, busy);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QFETCH(QString, runtime);

        QTemporaryDir config;
        install(config, fixture("example.ini"));
        SingleInstance running(config.filePath(QStringLiteral("kelbo")));
        QVERIFY(running.claim());
        QByteArray fileWhenAsked;
        int asked = 0;
        running.setBusy([&] {
            ++asked;
            fileWhenAsked = contents(dataFile(config));
            return busy;
        });
        QSignalSpy reloads(&running, &SingleInstance::reloadRequested);

        QProcessEnvironment environment;
        if (runtime != QLatin1String("same"))
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        const Run run = runKelbo(
            config.path(), {QStringLiteral("--import"), fixturePath("vcard/v3-two-cards.vcf")},
            environment);
        QCOMPARE(run.err, err);
        QCOMPARE(run.out, out);
        QCOMPARE(run.status, status);
        QCOMPARE(asked, 1);
        QCOMPARE(fileWhenAsked, fixture("example.ini"));
        if (busy) {
            QCOMPARE(contents(dataFile(config)), fixture("example.ini"));
            QTest::qWait(200);
            QCOMPARE(reloads.size(), 0);
        } else {
            QVERIFY(contents(dataFile(config)).contains("Marie Curie"));
            QTRY_COMPARE(reloads.size(), 1);
        }
    }

    // A dry run, or an import that adds nothing, does not disturb the running Kelbo.
    void importAddingNothingAsksNobody()
    {
        QTemporaryDir config;
        install(config, fixture("example.ini"));
        SingleInstance running(config.filePath(QStringLiteral("kelbo")));
        QVERIFY(running.claim());
        int asked = 0;
        running.setBusy([&asked] {
            ++asked;
            return false;
        });
        QCOMPARE(
            kelbo(config, {"--import", fixturePath("vcard/v3-two-cards.vcf"), "--dry-run"}).status,
            0);
        QCOMPARE(kelbo(config, {"--import", fixturePath("vcard/binary-junk.vcf")}).status, 0);
        QTest::qWait(100);
        QCOMPARE(asked, 0);
    }
};

QTEST_GUILESS_MAIN(TestExchangeCommandLine)
#include "tst_exchangecli.moc"
