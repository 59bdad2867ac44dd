// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/textcodec.h"
#include "exchange/vcard.h"
#include "exchange/vcardimport.h"
#include "testsupport.h"

#include <QDir>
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
        // Entries are read from index 1 to count inclusive, since at() counts from 1. A year with
        // no numeric value prints as -1.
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
        // Reads the named file from the test fixtures' vcard directory.
        return fixture(QStringLiteral("vcard/") + name);
    }

    // The bytes through the filter, fed in pieces of chunkSize bytes.
    static QByteArray filtered(const QByteArray &bytes, qsizetype chunkSize)
    {
        VCardFilter filter;
        // Every piece except the last is exactly chunkSize bytes. For example, 10 bytes in pieces
        // of 3 are fed as 3, 3, 3 and 1.
        for (qsizetype at = 0; at < bytes.size(); at += chunkSize)
            filter.feed(QByteArrayView(bytes).sliced(at, qMin(chunkSize, bytes.size() - at)));
        // finish() must come before takeKept so that anything still held back, such as a last line
        // without a line end, is settled.
        filter.finish();
        return filter.takeKept();
    }

    // The contacts read from the bytes through the filter are the expected ones, whatever the
    // pieces the filter is fed in.
    static void readInPieces(const QByteArray &bytes, const QStringList &expected)
    {
        // Pieces of 1 byte split every line and every multi-byte sequence across calls to feed.
        // The larger sizes split them at other points.
        for (const qsizetype chunk : {1, 2, 3, 7, 4096}) {
            const QStringList read = described(readVCards(filtered(bytes, chunk)));
            // QCOMPARE does not say which piece size failed, so the warning names it first.
            if (read != expected)
                qWarning("fed in pieces of %lld bytes", qlonglong(chunk));
            QCOMPARE(read, expected);
        }
    }

    // The contacts as "name: birthday / anniversary" lines, for readable failures.
    static QStringList described(const QList<VCardContact> &contacts)
    {
        // Prints an absent date as "-" and others without zero padding, so 1 January 1970 reads
        // "1/1/1970".
        const auto date = [](const std::optional<VCardDate> &d) {
            return d ? QStringLiteral("%1/%2/%3").arg(d->day).arg(d->month).arg(d->year)
                     : QStringLiteral("-");
        };
        QStringList result;
        for (const VCardContact &c : contacts)
            result.append(QStringLiteral("%1%2: %3 / %4")
                              .arg(c.name, c.nameShortened ? QStringLiteral(" (cut)") : QString(),
                                   date(c.birthday), date(c.anniversary)));
        return result;
    }

private slots:
    void readsEveryForm_data()
    {
        // Each row gives a fixture, the expected birthday and wedding-anniversary tables, and the
        // French summary of the merge.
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
        // A missing year is stored as 0. An anniversary goes into the second table, named
        // "Anniversaire de mariage : " followed by the person.
        QTest::newRow("4.0 yearless birthdays and a wedding anniversary")
            << "v4-yearless-anniversary.vcf"
            << QStringList{"15/03/0 Paul Martin", "16/03/0 Anne Martin"}
            << QStringList{"11/06/0 Anniversaire de mariage : Paul Martin"}
            << "2 anniversaires ajoutés, 1 anniversaire de mariage ajouté";
        // The expected name ends in a single backslash, written "\\" in the literal.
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
        // Cards without a readable date are listed by name, and a card without a name is counted
        // on its own.
        QTest::newRow("a date of text, impossible dates, no date, no name")
            << "unreadable-dates.vcf" << QStringList() << QStringList()
            << "Aucun anniversaire ajouté, 4 cartes sans date lisible (Jean Martin, Léa Faux, "
               "Hugo Faux, Sans Date), 1 carte sans nom";
        // Of two cards for the same name, day and month, only the first is added and the other
        // counts as already present.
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
        // A file with no card at all gets its own message instead of counts.
        QTest::newRow("binary junk, no card")
            << "binary-junk-no-card.vcf" << QStringList() << QStringList()
            << "Aucune carte de visite (vCard) dans ce fichier";
        QTest::newRow("UTF-8 byte-order mark before the only card")
            << "utf8-bom-one-card.vcf" << QStringList{"09/04/1988 Noémie Laurent"} << QStringList()
            << "1 anniversaire ajouté";
        QTest::newRow("UTF-16 LE with its mark: declared charsets, quoted-printable, a pair")
            << "utf16le-bom.vcf"
            << QStringList{"02/01/1990 Hélène Noël", "03/02/1991 Jérôme", "28/02/0 Zoé 🎂 Œuvray"}
            << QStringList() << "3 anniversaires ajoutés";
        QTest::newRow("UTF-16 BE with its mark")
            << "utf16be-bom.vcf" << QStringList{"24/12/0 Ève Marchand"}
            << QStringList{"03/07/0 Anniversaire de mariage : Ève Marchand"}
            << "1 anniversaire ajouté, 1 anniversaire de mariage ajouté";
        QTest::newRow("Google: labelled dates in groups")
            << "google.vcf" << QStringList{"21/09/1985 Camille Roux", "30/08/0 Thomas Roux"}
            << QStringList{"19/05/0 Anniversaire de mariage : Camille Roux"}
            << "2 anniversaires ajoutés, 1 anniversaire de mariage ajouté";
        QTest::newRow("iCloud: omitted years, labels before and after their dates, a photo")
            << "icloud.vcf"
            << QStringList{"05/01/1970 Lucie Bernard", "02/11/0 Hugo Bernard",
                           "02/02/2002 Inès Bernard"}
            << QStringList{"18/09/0 Anniversaire de mariage : Lucie Bernard",
                           "21/06/0 Anniversaire de mariage : Hugo Bernard"}
            << "3 anniversaires ajoutés, 2 anniversaires de mariage ajoutés";
        QTest::newRow("Outlook 2.1: base64 photos, indented or in a block")
            << "outlook-21-photo.vcf"
            << QStringList{"15/03/1970 Jean Martin", "01/01/1980 Sophie Lambert"}
            << QStringList{"11/06/0 Anniversaire de mariage : Jean Martin"}
            << "2 anniversaires ajoutés, 1 anniversaire de mariage ajouté";
        QTest::newRow("Evolution") << "evolution.vcf" << QStringList{"04/10/1975 Paul Girard"}
                                   << QStringList{"27/05/0 Anniversaire de mariage : Paul Girard"}
                                   << "1 anniversaire ajouté, 1 anniversaire de mariage ajouté";
        // Android's own export: its events are X-ANDROID-CUSTOM lines, type 3 the birthday, type
        // 1 the wedding anniversary; other types are not read, and BDAY comes first.
        QTest::newRow("Android's own export")
            << "android.vcf" << QStringList{"21/06/1984 Julie Moreau", "03/02/1982 Marc Moreau"}
            << QStringList{"11/09/0 Anniversaire de mariage : Julie Moreau"}
            << "2 anniversaires ajoutés, 1 anniversaire de mariage ajouté, 1 carte sans date "
               "lisible (Lou Moreau)";
        // A year the configuration window would refuse is no year of birth: the day and the
        // month come in, and the summary says which years were left.
        QTest::newRow("years of birth to come or before 1000")
            << "impossible-years.vcf"
            << QStringList{"12/04/0 Futur", "01/01/0 Loin", "06/05/0 Ancien",
                           "07/11/1867 Marie Curie"}
            << QStringList()
            << "4 anniversaires ajoutés, 3 années de naissance impossibles ignorées (Futur, Loin, "
               "Ancien)";
        QTest::newRow("every spelling of the wedding anniversary")
            << "anniversary-spellings.vcf" << QStringList()
            << QStringList{"01/01/0 Anniversaire de mariage : Anne Ferry",
                           "02/02/0 Anniversaire de mariage : Bruno Ferry",
                           "03/03/0 Anniversaire de mariage : Clara Ferry",
                           "04/04/0 Anniversaire de mariage : David Ferry",
                           "05/05/0 Anniversaire de mariage : Emma Ferry"}
            << "Aucun anniversaire ajouté, 5 anniversaires de mariage ajoutés, 1 carte sans date "
               "lisible (Félix Ferry)";
    }

    // Fresh tables for each row mean that the summary counts only that file's cards.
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
        // The tables are written out with the default settings, encoded as the data file, and
        // loaded back through the window's loader.
        const EditorTables loaded = LoadEditorTables(
            encodeDataFile(formatDataFile(Settings::defaults(), birthdays, appointments)));
        // Comparing the printed lines first gives a readable diff. The == checks afterwards catch
        // any difference the lines do not show.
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
        // 10 MiB of 'a' (10,485,760 bytes) on a single line.
        const QByteArray huge(10 * 1024 * 1024, 'a');
        QTest::newRow("photo") << "BEGIN:VCARD\nVERSION:3.0\nFN:Marie\nPHOTO;ENCODING=b:" + huge +
                                      "\nBDAY:1970-03-15\nEND:VCARD\n"
                               << "15/03/1970 Marie";
        // A name this long is kept at its first MaxNameLength characters.
        QTest::newRow("name, cut") << "BEGIN:VCARD\nFN:" + huge + "\nBDAY:1970-03-15\nEND:VCARD\n"
                                   << "15/03/1970 " + QString(MaxNameLength, u'a');
        QByteArray folded = "BEGIN:VCARD\nFN:Marie\nPHOTO:";
        // 10,240 pieces of 1,023 bytes, each followed by a fold ("\n "), make about 10 MB spread
        // over folded lines.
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

        // "marie  CURIE" matches "Marie Curie" despite the case and the doubled blank, so only the
        // other card is added, after the two existing entries.
        QTest::newRow("same name, other case and blanks, other year")
            << "v3-two-cards.vcf"
            << QStringList{"07/11/1967 marie  CURIE", "05/05/1950 Denis Petit",
                           "04/07/1985 Éloïse Dupré"}
            << "1 anniversaire ajouté, 1 déjà présent";
        // The file's own repeat and the existing entry both count as already present.
        QTest::newRow("same name, other day")
            << "duplicates.vcf"
            << QStringList{"07/11/1967 marie  CURIE", "05/05/1950 Denis Petit",
                           "08/11/1967 Marie Curie"}
            << "1 anniversaire ajouté, 2 déjà présents";
        // Yearless cards with other names are added beside the existing entries.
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
        // firstNewBirthday is the 1-based index of the first added entry. After two existing
        // entries that is 3, and it is 0 when nothing is added.
        QCOMPARE(outcome.firstNewBirthday, outcome.birthdaysAdded > 0 ? 3 : 0);
    }

    // A name typed with its accents apart (a letter, then the accent: NFD, as some phones and
    // macOS write) is the same name as with the accents joined: not added again, and what is
    // added keeps the name as typed.
    void accentsTypedApartAreTheSameName()
    {
        EntryTable birthdays;
        // The table already holds the name with its accents joined, on 14/03.
        birthdays.append(entry(Cell("14"), Cell("03"), Cell("1990"), QStringLiteral("Zoé Éloïse")));
        EntryTable appointments;
        const QString apart = QStringLiteral("Zoe\u0301 E\u0301loi\u0308se");
        const QByteArray cards =
            QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1\r\nBDAY:1990-03-14\r\n"
                           "END:VCARD\r\nBEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1\r\n"
                           "BDAY:1990-03-15\r\nEND:VCARD\r\n")
                .arg(apart)
                .toUtf8();
        // Both cards carry the name with its accents apart. The 14/03 card matches the existing
        // entry, and the 15/03 card is added as entry 2 with its name unchanged.
        const ImportOutcome outcome = mergeContacts(readVCards(cards), birthdays, appointments);
        QCOMPARE(importSummary(outcome), QStringLiteral("1 anniversaire ajouté, 1 déjà présent"));
        QCOMPARE(birthdays.count(), 2);
        QCOMPARE(birthdays.at(2).name.toText(), apart);
    }

    void importingTwiceAddsNothing()
    {
        EntryTable birthdays;
        EntryTable appointments;
        // The same contacts are merged twice. The second merge finds the two birthdays and the one
        // anniversary already there, which gives "3 déjà présents".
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

    // The 1000-entry limit holds and is told; what does not fit is named (ten names at most).
    void fullTable_data()
    {
        QTest::addColumn<int>("entriesBefore");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("summary");

        // 999 entries plus two cards: the first card fills the last place and the second is named
        // as left out.
        QTest::newRow("one place left")
            << 999 << "v3-two-cards.vcf"
            << "1 anniversaire ajouté, 1 non ajouté, liste pleine à 1000 entrées (Éloïse Dupré)";
        QTest::newRow("full") << 1000 << "time-and-zone.vcf"
                              << "Aucun anniversaire ajouté, 3 non ajoutés, liste pleine à 1000 "
                                 "entrées (Alice Roy, Bruno Roy, Chloé Roy)";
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
        // The table ends exactly at Capacity whether it started one short or already full.
        QCOMPARE(birthdays.count(), EntryTable::Capacity);
        QCOMPARE(importSummary(outcome), summary);
    }

    // X-APPLE-OMIT-YEAR names the year that stands for "no year"; any other year is real.
    void omittedYear_data()
    {
        QTest::addColumn<QByteArray>("bday");
        QTest::addColumn<int>("year");

        // When the marker's year equals the date's year, the birthday has no year (0).
        QTest::newRow("the marker's year")
            << QByteArray("BDAY;X-APPLE-OMIT-YEAR=1604:1604-01-05") << 0;
        // A year other than the marker's is a real year.
        QTest::newRow("a real year beside the marker")
            << QByteArray("BDAY;X-APPLE-OMIT-YEAR=1604:1970-01-05") << 1970;
        // A VALUE parameter after the marker does not hide it.
        QTest::newRow("another marker year")
            << QByteArray("BDAY;X-APPLE-OMIT-YEAR=1900;VALUE=date:1900-01-05") << 0;
        // 1604 means no year even when the marker names another year.
        QTest::newRow("another marker, the placeholder year")
            << QByteArray("BDAY;X-APPLE-OMIT-YEAR=1900:1604-01-05") << 0;
        // A marker without a value leaves the year, and the basic form YYYYMMDD is read.
        QTest::newRow("a marker without a year")
            << QByteArray("BDAY;X-APPLE-OMIT-YEAR:19700105") << 1970;
        // The marker on a grouped anniversary date does not reach the card's BDAY, which keeps
        // 1970.
        QTest::newRow("on a grouped anniversary date")
            << QByteArray("item1.X-ABDATE;X-APPLE-OMIT-YEAR=1604:1999-01-05\r\n"
                          "item1.X-ABLabel:_$!<Anniversary>!$_\r\nBDAY:19700105")
            << 1970;
    }

    void omittedYear()
    {
        QFETCH(QByteArray, bday);
        QFETCH(int, year);
        const QList<VCardContact> contacts =
            readVCards("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Lou\r\n" + bday + "\r\nEND:VCARD\r\n");
        QCOMPARE(contacts.size(), 1);
        // Every row's date is 5 January, so only the year differs between rows.
        QCOMPARE(contacts[0].birthday, (VCardDate{5, 1, year}));
    }

    // A name longer than the kept length is cut and said so, once per card added.
    void shortenedNames_data()
    {
        QTest::addColumn<QByteArray>("cards");
        QTest::addColumn<QStringList>("birthdays");
        QTest::addColumn<QString>("summary");

        // An empty bday leaves out the BDAY line, making a card with no date.
        const auto card = [](const QByteArray &name, const QByteArray &bday = "19700315") {
            return "BEGIN:VCARD\nVERSION:3.0\n" + name + (bday.isEmpty() ? "" : "\nBDAY:" + bday) +
                   "\nEND:VCARD\n";
        };
        const QByteArray a250(250, 'a');
        const QString a200(MaxNameLength, u'a');
        QTest::newRow("one") << card("FN:" + a250) << QStringList{"15/03/1970 " + a200}
                             << "1 anniversaire ajouté, 1 nom raccourci à 200 caractères";
        // N gives the given names then the family name. That is 20 + 1 + 190 = 211 characters, cut
        // to 200 by keeping 179 'b'.
        QTest::newRow("two, from FN and from N")
            << card("FN:" + a250) + card("N:" + QByteArray(190, 'b') + ";" + QByteArray(20, 'c'))
            << QStringList{"15/03/1970 " + a200,
                           "15/03/1970 " + QString(20, u'c') + u' ' + QString(179, u'b')}
            << "2 anniversaires ajoutés, 2 noms raccourcis à 200 caractères";
        // Blanks are trimmed before measuring, so exactly MaxNameLength characters is not a cut.
        QTest::newRow("exactly the kept length, blanks around")
            << card("FN:  " + QByteArray(MaxNameLength, 'a') + "  ")
            << QStringList{"15/03/1970 " + a200} << "1 anniversaire ajouté";
        // A shortened name counts even when only the anniversary is added.
        QTest::newRow("only its anniversary added")
            << "BEGIN:VCARD\nVERSION:4.0\nFN:" + a250 + "\nANNIVERSARY:20050611\nEND:VCARD\n"
            << QStringList()
            << "Aucun anniversaire ajouté, 1 anniversaire de mariage ajouté, 1 nom "
               "raccourci à 200 caractères";
        // The shortening is told once, for the card that was added. The repeat counts as already
        // present.
        QTest::newRow("the same card twice: added once")
            << card("FN:" + a250) + card("FN:" + a250) << QStringList{"15/03/1970 " + a200}
            << "1 anniversaire ajouté, 1 nom raccourci à 200 caractères, 1 déjà présent";
        // The dateless card is listed by its shortened name and not counted as shortened.
        QTest::newRow("no date: nothing added")
            << card("FN:" + a250, "") << QStringList()
            << "Aucun anniversaire ajouté, 1 carte sans date lisible (" + a200 + u')';
        // After 199 'a', a four-byte UTF-8 character becomes a UTF-16 pair that would straddle the
        // limit. The whole pair is dropped, leaving 199 characters.
        QTest::newRow("a surrogate pair at the cut stays whole")
            << card("FN:" + QByteArray(MaxNameLength - 1, 'a') + "\xF0\x9F\x8E\x82" + "zz")
            << QStringList{"15/03/1970 " + QString(MaxNameLength - 1, u'a')}
            << "1 anniversaire ajouté, 1 nom raccourci à 200 caractères";
    }

    void shortenedNames()
    {
        QFETCH(QByteArray, cards);
        QFETCH(QStringList, birthdays);
        QFETCH(QString, summary);
        EntryTable birthdayTable;
        EntryTable appointments;
        const ImportOutcome outcome = mergeContacts(readVCards(cards), birthdayTable, appointments);
        QCOMPARE(lines(birthdayTable), birthdays);
        QCOMPARE(importSummary(outcome), summary);
    }

    // The rules of lines as the reader sees them, where a line can look like another; through the
    // filter, fed in any pieces, they read the same.
    void linesReadAsWritten_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("contacts");

        // These card heads have no END:VCARD, so each row adds the lines that end or follow them.
        const QByteArray card = "BEGIN:VCARD\nVERSION:3.0\nFN:Ann\n";
        const QByteArray card21 = "BEGIN:VCARD\nVERSION:2.1\nFN:Ann\n";
        const QStringList ann{"Ann: 1/1/1970 / -"};
        // A 2.1 fold keeps its blank ("Jean Martin"). 3.0, and a card with no version, drop it
        // ("Anne-Sophie").
        QTest::newRow("2.1 keeps the folding blank, later versions and no version drop it")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN:Jean\n Martin\nEND:VCARD\nBEGIN:VCARD\n"
                          "VERSION:3.0\nFN:Anne-\n Sophie\nEND:VCARD\nBEGIN:VCARD\nFN:Marie-\n "
                          "Claire\nEND:VCARD\n")
            << QStringList{"Jean Martin: - / -", "Anne-Sophie: - / -", "Marie-Claire: - / -"};
        // The trailing = joins the next line to the value even though that line looks like a
        // property.
        QTest::newRow("a soft line break takes the next line into the name")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nFN;ENCODING=QUOTED-PRINTABLE:Ann=\n"
                          "PHOTO;VALUE=uri:http://a.example/b\nBDAY:19700101\nEND:VCARD\n")
            << QStringList{"AnnPHOTO;VALUE=uri:http://a.example/b: 1/1/1970 / -"};
        // The photo's soft break swallows the first BDAY line, and only the second is read.
        QTest::newRow("a quoted-printable photo takes a birthday line along")
            << card21 + "PHOTO;ENCODING=QUOTED-PRINTABLE:=FF=D8=\nBDAY:19990101\nBDAY:19700101\n"
            << ann;
        // In 3.0 the folded blank continues the value, so the soft break goes on and takes the
        // BDAY line.
        QTest::newRow("a folded blank keeps a soft line break in 3.0")
            << card + "PHOTO;ENCODING=QUOTED-PRINTABLE:abc=\n \nBDAY:19700101\n"
            << QStringList{"Ann: - / -"};
        // In 2.1 the folded blank line ends the soft break, so BDAY is read.
        QTest::newRow("a folded blank ends a soft line break in 2.1")
            << card21 + "PHOTO;ENCODING=QUOTED-PRINTABLE:abc=\n \nBDAY:19700101\n"
            << ann;
        // Each empty line takes one trailing =. With three = and three empty lines BDAY is read;
        // with four, the last = takes BDAY.
        QTest::newRow("each empty line takes one of several =")
            << card + "PHOTO;QUOTED-PRINTABLE:a===\n\n\n\nBDAY:19700101\n" + card +
                   "PHOTO;QUOTED-PRINTABLE:a====\n\n\n\nBDAY:19700101\n"
            << QStringList{"Ann: 1/1/1970 / -", "Ann: - / -"};
        // END:vcard with form feeds and blanks around it, in any case, ends both the soft break
        // and the card, so the BDAY after it belongs to no card. "END:VCARDS" is no end and is
        // taken into the value.
        QTest::newRow("a card's end, blanks around, ends a soft line break; not a longer word")
            << card + "PHOTO;ENCODING=QUOTED-PRINTABLE:abc=\n\f END:vcard \f\nBDAY:19700101\n" +
                   card + "BDAY:19710101\nPHOTO;ENCODING=QUOTED-PRINTABLE:abc=\n\fEND:VCARDS\n" +
                   card + "BDAY:19720101\nEND:VCARD\n"
            << QStringList{"Ann: - / -", "Ann: 1/1/1971 / -", "Ann: 1/1/1972 / -"};
        // A lone CR ends a line as LF does, and the dropped photo line does not take FN along.
        QTest::newRow("lone CRs around a dropped line, then an LF and a folded line")
            << QByteArray("BEGIN:VCARD\rPHOTO;ENCODING=b:QUJD\r\n\n FN:Bob\rBDAY:19700101\r"
                          "END:VCARD\r")
            << QStringList{"Bob: 1/1/1970 / -"};
        // A mark that follows the first line stays in front of BEGIN:VCARD, so that line starts no
        // card.
        QTest::newRow("a dropped first line, then a UTF-8 mark that is no card's start")
            << QByteArray("PHOTO:x\n\xEF\xBB\xBF"
                          "BEGIN:VCARD\nFN:Ann\nBDAY:19700101\nEND:VCARD\n")
            << QStringList();
        // Here the mark sits on a line of its own, which leaves the next BEGIN:VCARD to start a
        // card.
        QTest::newRow("a dropped first line, then a UTF-16 mark on a line of its own")
            << QByteArray("KEY:x\n\xFF\xFE\nBEGIN:VCARD\nFN:Ann\nBDAY:19700101\nEND:VCARD\n")
            << ann;
        // A fold inside a property name joins its pieces: "PHO" and "TO" make PHOTO, and "F" and
        // "N" make FN in 3.0. In 2.1 the kept blank spoils FN, so the name comes from N as "Eve
        // Roy".
        QTest::newRow("names folded inside their heads")
            << card + "PHO\n TO:QUJD\nBDAY:19700101\nBEGIN:VCARD\nVERSION:3.0\nF\n N:Bea\n"
                      "BEGIN:VCARD\nVERSION:2.1\nF\n N:Eve\nN:Roy;Eve\n"
            << QStringList{"Ann: 1/1/1970 / -", "Bea: - / -", "Eve Roy: - / -"};
        // A colon inside a quoted parameter does not end the name, and the folded " BDAY:1" stays
        // inside the photo.
        QTest::newRow("colons inside quotes")
            << QByteArray("BEGIN:VCARD\nPHOTO;X-A=\"a:b\":QUJD\n BDAY:1\nFN;X-A=\"x:y\":Bea\n"
                          "BDAY:19700101\n")
            << QStringList{"Bea: 1/1/1970 / -"};
        // Lines without a colon and the folded " FN:Bob" belong to the base64 block, which ends at
        // the empty line.
        QTest::newRow("a base64 block line folded into a property")
            << card21 + "PHOTO;ENCODING=BASE64:\nQUJD\n FN:Bob\nREVG\n\nBDAY:19700101\n"
            << ann;
        // A block with no empty line runs until END:VCARD, which still ends the card.
        QTest::newRow("a base64 block up to a card's end")
            << card + "PHOTO;ENCODING=b:\nQUJD\nREVG\nEND:VCARD\n" + card + "BDAY:19700101\n"
            << QStringList{"Ann: - / -", "Ann: 1/1/1970 / -"};
        // The data: URI and its folded piece are dropped. Short values such as "dat" and an empty
        // one do not upset the reader.
        QTest::newRow("data: URIs, short values")
            << card + "X-ICON:data:image/png;base64,QUJD\n REVG\nX-A:dat\nX-B:\nBDAY:19700101\n"
            << ann;
        // A last line with neither a colon nor a line end does not lose the birthday read before
        // it.
        QTest::newRow("a head without an end") << card + "BDAY:19700101\nPHOTO;ENCODING=b" << ann;
        QTest::newRow("a soft line break at the very end")
            << card + "BDAY:19700101\nPHOTO;ENCODING=QUOTED-PRINTABLE:x=\nEND:VCA" << ann;
        QTest::newRow("only a byte-order mark") << QByteArray("\xEF\xBB\xBF") << QStringList();
        QTest::newRow("the start of a UTF-16 mark") << QByteArray("\xFF") << QStringList();
        // The length of 36 is passed because the literal holds NUL bytes and would otherwise stop
        // at the first one. The unpaired surrogate at the end is read as "?".
        QTest::newRow("UTF-16, a lone high surrogate at the end")
            << QByteArray("\xFE\xFF\0B\0E\0G\0I\0N\0:\0V\0C\0A\0R\0D\0\n\0F\0N\0:\0A\xD8\x3C", 36)
            << QStringList{"A?: - / -"};
    }

    void linesReadAsWritten()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, contacts);
        // The whole-input result and the filtered results, in every piece size, must both match
        // the row.
        QCOMPARE(described(readVCards(bytes)), contacts);
        readInPieces(bytes, contacts);
    }

    // Every fixture reads the same through the filter, whatever pieces it is fed in.
    void filteredReadsAsWhole_data()
    {
        QTest::addColumn<QString>("file");
        const QStringList files =
            QDir(fixturePath(QStringLiteral("vcard"))).entryList(QDir::Files, QDir::Name);
        // At least 20 files are required, so a wrong fixture path fails instead of running no
        // rows.
        QVERIFY(files.size() >= 20);
        for (const QString &file : files)
            QTest::newRow(qPrintable(file)) << file;
    }

    void filteredReadsAsWhole()
    {
        QFETCH(QString, file);
        const QByteArray bytes = vcard(file);
        // The reader's own result on the whole file is the expectation for every piece size.
        readInPieces(bytes, described(readVCards(bytes)));
    }

    // What the filter drops, and what it keeps of each kind of file.
    void filterDropsBinaryValues_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("kept");

        const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann\r\n";
        const QByteArray head21 = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Ann\r\n";
        const QByteArray tail = "BDAY:19700101\r\nEND:VCARD\r\n";
        // The photo's folded lines, whether they start with a blank or a tab, go with it.
        QTest::newRow("a photo and its folded lines")
            << head + "PHOTO;ENCODING=b;TYPE=JPEG:QUJD\r\n REVG\r\n\tR0hJ\r\n" + tail
            << head + tail;
        // The 2.1 block and the empty line that ends it are both dropped.
        QTest::newRow("a 2.1 base64 block up to its empty line")
            << head21 + "PHOTO;ENCODING=BASE64;TYPE=JPEG:\r\n  QUJD\r\n  REVG\r\n\r\n" + tail
            << head21 + tail;
        // A block without indent ends at the next line that has a colon.
        QTest::newRow("a 2.1 block without indent, then a property")
            << head21 + "PHOTO;JPEG;BASE64:QUJD\r\nREVG\r\nR0hJ\r\n" + tail << head21 + tail;
        // Once the empty line has ended the block, a line without a colon is kept.
        QTest::newRow("after a block's empty line, a line without a colon stays")
            << head21 + "PHOTO;ENCODING=BASE64:\r\n QUJD\r\n\r\nno colon\r\n" + tail
            << head21 + "no colon\r\n" + tail;
        // LOGO, SOUND and KEY are dropped even as a URI, while URL is kept.
        QTest::newRow("logo, sound and key, not the address of a page")
            << head + "LOGO;VALUE=uri:http://example.org/logo.png\r\nSOUND:QUJD\r\nKEY:QUJD\r\n" +
                   "URL:http://example.org\r\n" + tail
            << head + "URL:http://example.org\r\n" + tail;
        // ENCODING=b drops any property, whatever its name.
        QTest::newRow("base64 under another name")
            << head + "X-PICTURE;ENCODING=b:QUJD\r\n" + tail << head + tail;
        // "DATA:" in capitals is still a data: URI.
        QTest::newRow("data: URIs")
            << head + "X-ICON;VALUE=uri:DATA:image/png;base64,QUJD\r\n" + tail << head + tail;
        // Properties the reader uses are kept even in base64, and "data" inside a NOTE's text does
        // not count as a URI.
        QTest::newRow("what the reader reads, whatever its encoding")
            << head + "N;ENCODING=b:QW5u\r\nNOTE:data is kept\r\n" + tail
            << head + "N;ENCODING=b:QW5u\r\nNOTE:data is kept\r\n" + tail;
        // The line a soft break pulls along is kept whole even though it looks like a photo.
        QTest::newRow("a soft line break takes the next line along")
            << head21 + "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nPHOTO;ENCODING=b:QUJD\r\n" + tail
            << head21 + "NOTE;ENCODING=QUOTED-PRINTABLE:a=\r\nPHOTO;ENCODING=b:QUJD\r\n" + tail;
        QTest::newRow("UTF-8 byte-order mark")
            << "\xEF\xBB\xBF" + head + tail << "\xEF\xBB\xBF" + head + tail;
        const QString text = QStringLiteral("BEGIN:VCARD\nFN:Zoé 🎂\nPHOTO:QUJD\nEND:VCARD\n");
        QByteArray le("\xFF\xFE");
        QByteArray be("\xFE\xFF");
        // Each QChar is one UTF-16 unit, so the emoji is written as its two units.
        for (const QChar c : text) {
            le += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
            be += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xFF);
        }
        // The filter outputs UTF-8 with a UTF-8 mark in front and without the photo line.
        const QByteArray utf8 = "\xEF\xBB\xBF" + text.toUtf8().replace("PHOTO:QUJD\n", "");
        QTest::newRow("UTF-16 LE, kept as UTF-8") << le << utf8;
        QTest::newRow("UTF-16 BE, kept as UTF-8") << be << utf8;
    }

    void filterDropsBinaryValues()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, kept);
        for (const qsizetype chunk : {1, 3, 4096})
            QCOMPARE(filtered(bytes, chunk), kept);
    }

    // Memory follows what is kept: a binary value of 100 MB, even on one line, is never held,
    // while a line that never shows its property counts as kept, so that a cap can stop it.
    void filterHoldsWhatItKeeps_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<int>("pieces");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("bounded");

        const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Marie\r\n";
        const QByteArray head21 = "BEGIN:VCARD\r\nVERSION:2.1\r\nFN:Marie\r\n";
        const QByteArray tail = "\r\nBDAY:1970-03-15\r\nEND:VCARD\r\n";
        // Each folded line is 77 bytes. 852 of them, 65,604 bytes, reach 64 KiB.
        QByteArray lines;
        while (lines.size() < 64 * 1024)
            lines += "\r\n " + QByteArray(74, 'Q');
        QByteArray blockLines;
        // Each block line is 78 bytes. 841 of them, 65,598 bytes, reach 64 KiB.
        while (blockLines.size() < 64 * 1024)
            blockLines += QByteArray(76, 'Q') + "\r\n";
        // 1,600 pieces of 64 KiB make 104,857,600 bytes, the 100 MB of the comment above.
        QTest::newRow("a photo on one line")
            << head + "PHOTO;ENCODING=b;TYPE=JPEG:" << QByteArray(64 * 1024, 'Q') << 1600 << tail
            << true;
        QTest::newRow("a folded photo")
            << head + "PHOTO;ENCODING=b:Q" << lines << 1600 << tail << true;
        QTest::newRow("a 2.1 block") << head21 + "PHOTO;ENCODING=BASE64:\r\n"
                                     << blockLines << 320 << "\r\n" + tail << true;
        QTest::newRow("a data: URI on one line")
            << head + "X-ICON:data:image/png;base64," << QByteArray(64 * 1024, 'Q') << 320 << tail
            << true;
        // Without a colon the property is never known, so every byte is held. 128 × 64 KiB is 8
        // MiB.
        QTest::newRow("a line without a colon")
            << head << QByteArray(64 * 1024, 'x') << 128 << tail << false;
        // A 2.1 block line that never ends is held in the same way, since nothing shows where it
        // stops.
        QTest::newRow("a 2.1 block line without an end")
            << head21 + "PHOTO;ENCODING=BASE64:\r\n"
            << QByteArray(64 * 1024, 'Q') << 128 << tail << false;
    }

    void filterHoldsWhatItKeeps()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, piece);
        QFETCH(int, pieces);
        QFETCH(QByteArray, after);
        QFETCH(bool, bounded);

        VCardFilter filter;
        filter.feed(before);
        // Tracks the largest kept size seen after each piece, since a peak in the middle would not
        // show at the end.
        qint64 most = filter.keptSize();
        for (int i = 0; i < pieces; ++i) {
            filter.feed(piece);
            most = qMax(most, filter.keptSize());
        }
        const qint64 fed = qint64(piece.size()) * pieces;
        // A bounded row must stay under 1024 bytes throughout. An unbounded row must hold at least
        // every byte it was fed.
        if (bounded)
            QVERIFY2(most < 1024, qPrintable(QString::number(most)));
        else
            QVERIFY2(filter.keptSize() >= fed, qPrintable(QString::number(filter.keptSize())));
        filter.feed(after);
        filter.finish();
        const QByteArray kept = filter.takeKept();
        // keptSize still reports the total after takeKept has handed the bytes over.
        QCOMPARE(kept.size(), filter.keptSize());
        const QList<VCardContact> contacts = readVCards(kept);
        // Whatever was held or dropped, the card that follows must still read as Marie, born 15
        // March 1970.
        QCOMPARE(contacts.size(), 1);
        QCOMPARE(contacts[0].name, QStringLiteral("Marie"));
        QCOMPARE(contacts[0].birthday, (VCardDate{15, 3, 1970}));
    }

    void longListsOfNamesStopAfterTen()
    {
        QByteArray cards;
        // Thirteen cards with names but no dates: the summary names the first ten and counts the
        // other three.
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
