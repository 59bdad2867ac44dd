// SPDX-License-Identifier: GPL-3.0-or-later
// The reminder pass and the configuration window's loader read the same records: a section
// marker met where a record value should be starts the next section in both, and the loader
// holds every record the pass lists, so that saving what it loaded loses nothing the main window
// shows.
#include "data/datafile.h"
#include "data/editortables.h"
#include "files/privatefile.h"
#include "scan/scan.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace
{
struct Case {
    const char *name;
    QByteArray bytes;
};

// Files where a marker stands in a record, and the lists and tables both readers must find.
const QByteArray Marie = "[Date Anniversaire]\r\n15\r\n03\r\n1970\r\nMarie\r\n";
const QByteArray Rdv = "[Date RDV]\r\n17\r\n03\r\n2026\r\nRDV\r\n";
const QList<Case> MarkerCases = {
    {"marker where a month should be", Marie + "16\r\n" + Rdv},
    {"marker where a year should be", Marie + "16\r\n03\r\n" + Rdv},
    {"marker where a name should be", Marie + "16\r\n03\r\n1980\r\n" + Rdv},
    {"marker after commas on one line", "[Date Anniversaire]\r\n15,03,1970,Marie\r\n"
                                        "[Date RDV],17,03,2026,RDV\r\n"},
    {"birthdays right after the appointments", Rdv + Marie},
};
} // namespace

class TestReaders : public QObject
{
    Q_OBJECT

private slots:
    void markerWhereAValueShouldBe_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<QStringList>("list3");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("cutShort"); // a record is cut short: its lines are not read

        const QStringList marie{QStringLiteral("15|03|1970|Marie")};
        const QStringList rdv{QStringLiteral("17|03|2026|RDV")};
        const QStringList marieIn3{QStringLiteral("Dans 3 jours, on fetera les 56 ans de Marie")};
        const QStringList rdvIn5{QStringLiteral("Plus que 5 jours pour : RDV")};

        QTest::newRow("appointments right after the last birthday")
            << fixture(QStringLiteral("marker-no-gap.ini"))
            << QStringList{"15|03|1970|Marie", "14|03|1980|Zoé"}
            << QStringList{"16|03|2026|Dentiste"}
            << QStringList{"Dans 3 jours, on fetera les 56 ans de Marie",
                           "Dans 2 jours, on fetera les 46 ans de Zoé"}
            << QStringList{"Plus que 4 jours pour : Dentiste"} << 5 << false;
        QTest::newRow("two empty lines before the appointments")
            << fixture(QStringLiteral("short-gap.ini")) << marie
            << QStringList{"16|03|2026|Dentiste"} << marieIn3
            << QStringList{"Plus que 4 jours pour : Dentiste"} << 5 << false;
        for (const Case &c : MarkerCases)
            QTest::newRow(c.name) << c.bytes << marie << rdv << marieIn3 << rdvIn5 << 0
                                  << QByteArray(c.name).startsWith("marker where");
        QTest::newRow("settings in the middle of a record")
            << QByteArray(Marie + "16\r\n[Configuration]\r\n 9 \r\n 1 \r\n 1 \r\n" + Rdv) << marie
            << rdv << marieIn3 << rdvIn5 << 9 << true;
    }

    void markerWhereAValueShouldBe()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QStringList, list1);
        QFETCH(QStringList, list3);
        QFETCH(int, delay);
        QFETCH(bool, cutShort);

        const EditorTables loaded = LoadEditorTables(bytes);
        QCOMPARE(describe(loaded.BirthdayTable), birthdays);
        QCOMPARE(describe(loaded.AppointmentTable), appointments);
        // The values of a record cut short by a marker would be lost by a save: it is refused.
        QCOMPARE(loaded.saveRefused(), cutShort);

        const ScanResult result = ScanReminders(bytes, Today, Settings());
        QCOMPARE(result.List1, list1);
        QCOMPARE(result.List3, list3);
        QCOMPARE(result.settings.startupDelaySeconds(), delay);
    }

    // Files as hand edits and other tools leave them. What can be read with good sense is read
    // whole (markers in other letters, CR CR LF line ends, UTF-16 with its byte order mark); what
    // cannot is named, line by line, and refuses a save, which would drop it.
    void readsWithGoodSense_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<QList<int>>("unread");
        QTest::addColumn<QString>("told"); // describeUnreadLines, as the user reads it

        QTest::newRow("markers in other letters") << "lowercase-markers.ini" << QList<int>() << "";
        QTest::newRow("CR CR LF line ends") << "cr-cr-lf.ini" << QList<int>() << "";
        QTest::newRow("UTF-16, little end first") << "utf16-le.ini" << QList<int>() << "";
        QTest::newRow("UTF-16, big end first") << "utf16-be.ini" << QList<int>() << "";
        QTest::newRow("one wrong byte in a marker")
            << "corrupt-marker.ini" << QList<int>{8, 9, 10, 11, 12, 13, 14, 15, 16}
            << "Kelbo ne sait pas lire les lignes 8 à 16 du fichier de données (la première "
               "contient : « [Date Anniversaïre] »).";
        QTest::newRow("an empty line inside a section")
            << "hole.ini" << QList<int>{14, 15, 16, 20, 21, 22, 23}
            << "Kelbo ne sait pas lire les lignes 14 à 16 et 20 à 23 du fichier de données (la "
               "première contient : « 03 »).";
        // The line quoted is cut: a hand edit can leave one of megabytes.
        QTest::newRow("a long line outside any section")
            << "LONGLINE" << QList<int>{1}
            << QStringLiteral("Kelbo ne sait pas lire la ligne 1 du fichier de données (elle "
                              "contient : « %1… »).")
                   .arg(QString(80, u'x'));
        QTest::newRow("a record cut off by the end of the file")
            << "cut-off.ini" << QList<int>{13, 14}
            << "Kelbo ne sait pas lire les lignes 13 et 14 du fichier de données (la première "
               "contient : « 16 »).";
    }

    void readsWithGoodSense()
    {
        QFETCH(QString, fixtureName);
        QFETCH(QList<int>, unread);
        QFETCH(QString, told);

        const QByteArray bytes =
            fixtureName == QLatin1String("LONGLINE")
                ? QByteArray(1000 * 1000, 'x') + "\r\n" + fixture("example.ini")
                : fixture(fixtureName);
        const EditorTables loaded = LoadEditorTables(bytes);
        const ScanResult result = ScanReminders(bytes, Today, Settings());
        QCOMPARE(result.unreadLines, told);
        QCOMPARE(loaded.saveRefused(), !unread.isEmpty());
        QCOMPARE(loaded.reason, told);
        if (!unread.isEmpty())
            return;
        // The same records as the file written the usual way.
        QCOMPARE(describe(loaded.BirthdayTable),
                 QStringList({"15|03|1970|Marie", "16|03|00|Élodie"}));
        QCOMPARE(describe(loaded.AppointmentTable), QStringList{"17|03|2026|Dentiste"});
        QCOMPARE(result.settings.startupDelaySeconds(), 7);
        QCOMPARE(result.List1, QStringList({"Dans 3 jours, on fetera les 56 ans de Marie",
                                            "Dans 4 jours, on fetera l'anniversaire de Élodie"}));
        QCOMPARE(result.List3, QStringList{"Plus que 5 jours pour : Dentiste"});
    }

    // Differential check: on every day of two years, the pass over the file and the pass over
    // what a save of the loader's tables writes list the same lines.
    void loaderHoldsEveryRecordThePassSees_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("refused"); // the loader refuses saving instead

        // A name made only of control characters, records cut short or hidden after an empty
        // value: what a save would lose.
        const QStringList losing{"control-name.ini", "bad-records.ini", "cut-off.ini", "hole.ini",
                                 "corrupt-marker.ini"};
        const QDir fixtures(QStringLiteral(KELBO_FIXTURES));
        for (const QString &name : fixtures.entryList({QStringLiteral("*.ini")}, QDir::Files))
            QTest::newRow(qPrintable(name)) << fixture(name) << losing.contains(name);
        for (const Case &c : MarkerCases)
            QTest::newRow(c.name) << c.bytes << QByteArray(c.name).startsWith("marker where");
    }

    void loaderHoldsEveryRecordThePassSees()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, refused);

        // What a save could not write back: the loader says so, and the window then saves
        // nothing, which loses nothing either.
        const EditorTables loaded = LoadEditorTables(bytes);
        QCOMPARE(loaded.saveRefused(), refused);
        QCOMPARE(loaded.reason.isEmpty(), !refused);
        if (refused)
            return;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        const Settings settings = ScanReminders(bytes, Today, Settings::defaults()).settings;
        const Outcome<> saved =
            SaveDataFile(path, settings, loaded.BirthdayTable, loaded.AppointmentTable);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        const QByteArray resaved = readDataFile(path).value;

        int listed = 0;
        for (QDate day(2026, 1, 1); day <= QDate(2027, 12, 31); day = day.addDays(1)) {
            const ScanResult before = ScanReminders(bytes, day);
            const ScanResult after = ScanReminders(resaved, day);
            const QString when = day.toString(Qt::ISODate);
            QVERIFY2(before.List1 == after.List1, qPrintable(when));
            QVERIFY2(before.List2 == after.List2, qPrintable(when));
            QVERIFY2(before.List3 == after.List3, qPrintable(when));
            QVERIFY2(before.TrayTip == after.TrayTip, qPrintable(when));
            listed += int(before.List1.size() + before.List2.size() + before.List3.size());
        }
        qInfo("%d lines compared", listed);
    }
};

QTEST_GUILESS_MAIN(TestReaders)
#include "tst_readers.moc"
