// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/datafile.h"
#include "data/textcodec.h"
#include "exchange/vcard.h"
#include "exchange/vcardimport.h"
#include "testsupport.h"

#include <QTest>

// The vCard reader and the merge of its cards into the tables, from small contact files.
class TestVCard : public QObject
{
    Q_OBJECT

private:
    // An entry as "day/month/year name", day and month as the table holds them, the year as a
    // number (the text 00 and the number 0 both mean no year).
    static QStringList lines(const EntryTable &table)
    {
        QStringList result;
        for (int i = 1; i <= table.count(); ++i) {
            const Entry &e = table.at(i);
            result.append(QStringLiteral("%1/%2/%3 %4")
                              .arg(e.day.toText(), e.month.toText(),
                                   QString::number(e.year.toNumber().value_or(-1)),
                                   e.name.toText()));
        }
        return result;
    }

    static QByteArray vcard(const QString &name)
    {
        return fixture(QStringLiteral("vcard/") + name);
    }

private slots:
    void readsEveryForm_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QStringList>("appointments");
        QTest::addColumn<QString>("summary");

        QTest::newRow("3.0, two cards, LF")
            << "v3-two-cards.vcf"
            << QStringList{"07/11/1967 Marie Curie", "04/07/1985 Éloïse Dupré"} << QStringList()
            << "2 anniversaires ajoutés";
        QTest::newRow("2.1 quoted-printable UTF-8 with a soft line break, CR LF")
            << "v21-quoted-printable.vcf" << QStringList{"15/03/1970 Françoise Lévesque-Beaumont"}
            << QStringList() << "1 anniversaire ajouté";
        QTest::newRow("2.1 declared charset, raw and quoted-printable")
            << "v21-declared-charset.vcf"
            << QStringList{"02/01/1990 Hélène Noël", "03/02/1991 Jérôme"} << QStringList()
            << "2 anniversaires ajoutés";
        QTest::newRow("4.0 yearless birthdays and a wedding anniversary")
            << "v4-yearless-anniversary.vcf"
            << QStringList{"15/03/0 Paul Martin", "16/03/0 Anne Martin"}
            << QStringList{"11/06/0 Anniversaire de mariage : Paul Martin"}
            << "2 anniversaires ajoutés, 1 anniversaire de mariage ajouté";
        QTest::newRow("folded lines and escapes")
            << "folded-escaped.vcf"
            << QStringList{"30/06/1801 Jean-Baptiste, dit le Grand; Baron de Bois\\"}
            << QStringList() << "1 anniversaire ajouté";
        QTest::newRow("N when FN is missing or empty")
            << "n-only.vcf" << QStringList{"01/08/1960 Jean Martin", "02/09/1961 Berg"}
            << QStringList() << "2 anniversaires ajoutés";
        QTest::newRow("year 1604 and X-APPLE-OMIT-YEAR mean no year")
            << "apple-omit-year.vcf" << QStringList{"15/03/0 Lucie Bernard", "25/12/0 Noé Bernard"}
            << QStringList() << "2 anniversaires ajoutés";
        QTest::newRow("a time or a zone after the date")
            << "time-and-zone.vcf"
            << QStringList{"15/03/1970 Alice Roy", "10/10/1972 Bruno Roy", "24/12/0 Chloé Roy"}
            << QStringList() << "3 anniversaires ajoutés";
        QTest::newRow("no END:VCARD")
            << "no-end.vcf" << QStringList{"05/05/1950 Denis Petit", "06/06/1952 Emma Petit"}
            << QStringList() << "2 anniversaires ajoutés";
        QTest::newRow("a date of text, impossible dates, no date, no name")
            << "unreadable-dates.vcf" << QStringList() << QStringList()
            << "Aucun anniversaire ajouté, 4 cartes sans date lisible (Jean Martin, Léa Faux, "
               "Hugo Faux, Sans Date), 1 carte sans nom";
        QTest::newRow("the same person twice in one file")
            << "duplicates.vcf" << QStringList{"07/11/1967 Marie Curie", "08/11/1967 Marie Curie"}
            << QStringList() << "2 anniversaires ajoutés, 1 déjà présent";
        QTest::newRow("windows-1252 without a charset")
            << "windows-1252-undeclared.vcf" << QStringList{"28/02/2001 Zoé Œuvray"}
            << QStringList() << "1 anniversaire ajouté";
        QTest::newRow("29 February, with and without a year")
            << "leap-day.vcf" << QStringList{"29/02/2000 Léo Bissextil", "29/02/0 Ève Bissextil"}
            << QStringList() << "2 anniversaires ajoutés";
        QTest::newRow("binary junk inside a card")
            << "binary-junk.vcf" << QStringList() << QStringList()
            << "Aucun anniversaire ajouté, 1 carte sans date lisible";
        QTest::newRow("binary junk, no card")
            << "binary-junk-no-card.vcf" << QStringList() << QStringList()
            << "Aucune carte de visite (vCard) dans ce fichier";
    }

    void readsEveryForm()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, birthdays);
        QFETCH(QStringList, appointments);
        QFETCH(QString, summary);

        EntryTable birthdayTable;
        EntryTable appointmentTable;
        const ImportOutcome outcome =
            mergeContacts(readVCards(vcard(file)), birthdayTable, appointmentTable);
        QCOMPARE(lines(birthdayTable), birthdays);
        QCOMPARE(lines(appointmentTable), appointments);
        QCOMPARE(importSummary(outcome), summary);
    }

    // What an import adds, saved and loaded by the configuration window's loader, comes back cell
    // for cell: the file looks like one the window writes.
    void importedTablesSurviveSaveAndLoad()
    {
        EntryTable birthdays;
        EntryTable appointments;
        for (const char *file : {"v4-yearless-anniversary.vcf", "folded-escaped.vcf",
                                 "v21-declared-charset.vcf", "leap-day.vcf"})
            mergeContacts(readVCards(vcard(QString::fromLatin1(file))), birthdays, appointments);
        const EditorTables loaded = LoadEditorTables(
            encodeDataFile(formatDataFile(Settings::defaults(), birthdays, appointments)));
        QCOMPARE(lines(loaded.BirthdayTable), lines(birthdays));
        QCOMPARE(lines(loaded.AppointmentTable), lines(appointments));
        QVERIFY(loaded.BirthdayTable == birthdays);
        QVERIFY(loaded.AppointmentTable == appointments);
    }

    // A 10 MB line (a photo, or a name gone wrong) is read through; the birthday after it counts.
    void hugeLines_data()
    {
        QTest::addColumn<QByteArray>("card");
        QTest::addColumn<QString>("expected");
        const QByteArray huge(10 * 1024 * 1024, 'a');
        QTest::newRow("photo") << "BEGIN:VCARD\nVERSION:3.0\nFN:Marie\nPHOTO;ENCODING=b:" + huge +
                                      "\nBDAY:1970-03-15\nEND:VCARD\n"
                               << "15/03/1970 Marie";
        QTest::newRow("name, cut") << "BEGIN:VCARD\nFN:" + huge + "\nBDAY:1970-03-15\nEND:VCARD\n"
                                   << "15/03/1970 " + QString(MaxNameLength, u'a');
        QByteArray folded = "BEGIN:VCARD\nFN:Marie\nPHOTO:";
        for (int i = 0; i < 10 * 1024; ++i)
            folded += QByteArray(1023, 'a') + "\n ";
        QTest::newRow("folded photo") << folded + "\nBDAY:1970-03-15\nEND:VCARD\n"
                                      << "15/03/1970 Marie";
    }

    void hugeLines()
    {
        QFETCH(QByteArray, card);
        QFETCH(QString, expected);
        EntryTable birthdays;
        EntryTable appointments;
        mergeContacts(readVCards(card), birthdays, appointments);
        QCOMPARE(lines(birthdays), QStringList{expected});
    }

    // Existing entries stay; a contact already there (same name ignoring case and repeated
    // blanks, same day and month) is not added again.
    void mergeKeepsWhatIsThere_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QString>("summary");

        QTest::newRow("same name, other case and blanks, other year")
            << "v3-two-cards.vcf"
            << QStringList{"07/11/1967 marie  CURIE", "05/05/1950 Denis Petit",
                           "04/07/1985 Éloïse Dupré"}
            << "1 anniversaire ajouté, 1 déjà présent";
        QTest::newRow("same name, other day")
            << "duplicates.vcf"
            << QStringList{"07/11/1967 marie  CURIE", "05/05/1950 Denis Petit",
                           "08/11/1967 Marie Curie"}
            << "1 anniversaire ajouté, 2 déjà présents";
        QTest::newRow("yearless entry already there")
            << "apple-omit-year.vcf"
            << QStringList{"07/11/1967 marie  CURIE", "05/05/1950 Denis Petit",
                           "15/03/0 Lucie Bernard", "25/12/0 Noé Bernard"}
            << "2 anniversaires ajoutés";
    }

    void mergeKeepsWhatIsThere()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, birthdays);
        QFETCH(QString, summary);

        EntryTable table;
        table.append(entry(Cell("07"), Cell("11"), Cell("1967"), "marie  CURIE"));
        table.append(entry(Cell("05"), Cell("05"), Cell("1950"), "Denis Petit"));
        EntryTable appointments;
        const ImportOutcome outcome = mergeContacts(readVCards(vcard(file)), table, appointments);
        QCOMPARE(lines(table), birthdays);
        QCOMPARE(importSummary(outcome), summary);
        QCOMPARE(outcome.firstNewBirthday, outcome.birthdaysAdded > 0 ? 3 : 0);
    }

    void importingTwiceAddsNothing()
    {
        EntryTable birthdays;
        EntryTable appointments;
        const QList<VCardContact> contacts = readVCards(vcard("v4-yearless-anniversary.vcf"));
        mergeContacts(contacts, birthdays, appointments);
        const EntryTable birthdaysBefore = birthdays;
        const EntryTable appointmentsBefore = appointments;
        const ImportOutcome again = mergeContacts(contacts, birthdays, appointments);
        QCOMPARE(birthdays, birthdaysBefore);
        QCOMPARE(appointments, appointmentsBefore);
        QCOMPARE(importSummary(again),
                 QStringLiteral("Aucun anniversaire ajouté, 3 déjà présents"));
    }

    // The 1000-entry limit holds; what does not fit is named (ten names at most).
    void fullTable_data()
    {
        QTest::addColumn<int>("entriesBefore");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("summary");

        QTest::newRow("one place left")
            << 999 << "v3-two-cards.vcf"
            << "1 anniversaire ajouté, 1 non ajouté, liste pleine (Éloïse Dupré)";
        QTest::newRow("full") << 1000 << "time-and-zone.vcf"
                              << "Aucun anniversaire ajouté, 3 non ajoutés, liste pleine (Alice "
                                 "Roy, Bruno Roy, Chloé Roy)";
    }

    void fullTable()
    {
        QFETCH(int, entriesBefore);
        QFETCH(QString, file);
        QFETCH(QString, summary);

        EntryTable birthdays;
        for (int i = 0; i < entriesBefore; ++i)
            QVERIFY(birthdays.append(entry(Cell("01"), Cell("01"), Cell(0), QString::number(i))));
        EntryTable appointments;
        const ImportOutcome outcome =
            mergeContacts(readVCards(vcard(file)), birthdays, appointments);
        QCOMPARE(birthdays.count(), EntryTable::Capacity);
        QCOMPARE(importSummary(outcome), summary);
    }

    void longListsOfNamesStopAfterTen()
    {
        QByteArray cards;
        for (int i = 1; i <= 13; ++i)
            cards += "BEGIN:VCARD\nFN:P" + QByteArray::number(i) + "\nEND:VCARD\n";
        EntryTable birthdays;
        EntryTable appointments;
        QCOMPARE(importSummary(mergeContacts(readVCards(cards), birthdays, appointments)),
                 QStringLiteral("Aucun anniversaire ajouté, 13 cartes sans date lisible (P1, P2, "
                                "P3, P4, P5, P6, P7, P8, P9, P10 et 3 autres)"));
    }
};

QTEST_GUILESS_MAIN(TestVCard)
#include "tst_vcard.moc"
