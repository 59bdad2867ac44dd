// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/parser.h"
#include "data/textcodec.h"
#include "files/paths.h"
#include "files/privatefile.h"
#include "testsupport.h"

#include <QDir>
#include <QHash>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

// Declaring EntryTable as a metatype lets it be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(EntryTable)

class TestDataFile : public QObject
{
    Q_OBJECT

private:
    // The three numbers go into Settings in this order, each as an integer Cell; numbers(5, 1, 1)
    // is written as " 5 \r\n 1 \r\n 1 \r\n", as the usualLines value below shows.
    static Settings numbers(int delay, int show, int active)
    {
        return {Cell(delay), Cell(show), Cell(active)};
    }

private slots:
    void saveWritesTheLayoutByteForByte_data()
    {
        QTest::addColumn<QString>("fixtureName");
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<EntryTable>("birthdays");
        QTest::addColumn<EntryTable>("appointments");

        // Values as the loader keeps them after a reload.
        QTest::newRow("after a reload")
            << "example.ini" << numbers(5, 1, 1) << table({entry("15", "03", "1970", "Marie")})
            << table({entry("02", "06", "1999", "Dentiste")});
        // Values as typed in the editor: "5", and the number 0 for a missing year.
        QTest::newRow("fresh adds, accents in windows-1252")
            << "fresh-add.ini" << numbers(0, 0, 1)
            << table({entry("5", "3", "1970", "Zoé"), entry("15", "03", Cell(0), "Éloïse")})
            << table({entry("7", "1", Cell(0), "Fête des rois")});
    }

    void saveWritesTheLayoutByteForByte()
    {
        QFETCH(QString, fixtureName);
        QFETCH(Settings, settings);
        QFETCH(EntryTable, birthdays);
        QFETCH(EntryTable, appointments);

        QTemporaryDir dir;
        // The "kelbo" subfolder does not exist in the new temporary folder, so the save must
        // create it before writing.
        const QString path = dir.filePath(QStringLiteral("kelbo/Kelbconf.ini"));
        const Outcome<> result = SaveDataFile(path, settings, birthdays, appointments);
        QVERIFY2(result.ok, qPrintable(result.error));
        // The whole file is compared with the fixture, so any change of line end, blank or
        // encoding in the writer fails here.
        QCOMPARE(readAll(path), fixture(fixtureName));
    }

    // Whatever the caller puts in the tables, the file never holds a value that reads back as
    // another record: names and texts are made one line, blanks at the ends go, and what cannot
    // be written faithfully is refused with a reason, the old file untouched.
    void saveWritesOnlyWhatReadsBack_data()
    {
        QTest::addColumn<Settings>("settings");
        QTest::addColumn<EntryTable>("birthdays");
        QTest::addColumn<EntryTable>("appointments");
        QTest::addColumn<QByteArray>("settingLines"); // expected, when the save succeeds
        QTest::addColumn<QByteArray>("birthdayLines");
        QTest::addColumn<QByteArray>("appointmentLines");
        QTest::addColumn<QString>("refusal"); // expected reason, when it is refused

        // Settings are written with one blank on each side of the number and CRLF after it; a
        // birthday is written as four bare lines.
        const Settings usual = numbers(5, 1, 1);
        const QByteArray usualLines = " 5 \r\n 1 \r\n 1 \r\n";
        const EntryTable marie = table({entry("15", "03", "1970", "Marie")});
        const QByteArray marieLines = "15\r\n03\r\n1970\r\nMarie\r\n";
        // A saved row carries an empty refusal, which tells the test to expect success and compare
        // the written lines.
        const auto saved = [&](const char *row, const Settings &settings, const EntryTable &b,
                               const EntryTable &a, const QByteArray &settingLines,
                               const QByteArray &bLines, const QByteArray &aLines) {
            QTest::newRow(row) << settings << b << a << settingLines << bLines << aLines
                               << QString();
        };
        // A refused row always uses the usual settings and empty expected lines, since only the
        // reason and the untouched old file are checked.
        const auto refused = [&](const char *row, const EntryTable &b, const EntryTable &a,
                                 const QString &reason) {
            QTest::newRow(row) << usual << b << a << QByteArray() << QByteArray() << QByteArray()
                               << reason;
        };

        // Each LF in the pasted name becomes one space, so the four pasted lines stay part of one
        // name instead of reading back as day, month, year and name of another birthday.
        saved("a pasted record in a name", usual,
              table({entry("15", "03", "1970", "Réunion\n14\n12\n2026\nFantôme")}), {}, usualLines,
              "15\r\n03\r\n1970\r\nR\xe9union 14 12 2026 Fant\xf4me\r\n", {});
        // The expected text shows each CRLF pair becoming one space: two breaks give the two
        // spaces in "Copie  d un mail".
        saved("an empty line pasted in a text", usual, {},
              table({entry("02", "06", "2026", "Copie\r\n\r\nd un mail")}), usualLines, {},
              "02\r\n06\r\n2026\r\nCopie  d un mail\r\n");
        saved("blanks, tabs and breaks at the ends", usual,
              table({entry("15", "03", "1970", "\t Marie \r\n")}), {}, usualLines, marieLines, {});
        // NUL, \x1b, U+2028, U+0085, U+2029 and \v each become one space; the blank already after
        // \x1b stays, which is why "B" and "C" end up two spaces apart.
        saved("control characters inside a name", usual,
              table({entry("15", "03", "1970",
                           QStringLiteral("A") + QChar(0) + "B\x1b C\u2028D\u0085E\u2029F\vG")}),
              {}, usualLines, "15\r\n03\r\n1970\r\nA B  C D E F G\r\n", {});
        // An empty year and a year of only blanks are both written as " 0 ", framed by blanks like
        // a setting, while the day and month beside them are written bare.
        saved("an empty or blank year is written as 0", usual,
              table({entry("15", "03", Cell(), "Marie"), entry("16", "03", " \t", "Paul")}), {},
              usualLines, "15\r\n03\r\n 0 \r\nMarie\r\n16\r\n03\r\n 0 \r\nPaul\r\n", {});
        // Blanks and tabs around the numbers are trimmed, and a day that is not a number, "abc",
        // is written as it is rather than refused.
        saved("blanks around numbers, a day that is no number", usual,
              table({entry(" 5 ", "\t3", "1970 ", "Marie"), entry("abc", "03", "1970", "Texte")}),
              {}, usualLines, "5\r\n3\r\n1970\r\nMarie\r\nabc\r\n03\r\n1970\r\nTexte\r\n", {});
        // The expected lines show 75 written as 59, the text "oui" as 1 and an empty cell as 0.
        saved("settings as the program takes them", Settings{Cell(75), Cell("oui"), Cell()}, marie,
              {}, " 59 \r\n 1 \r\n 0 \r\n", marieLines, {});
        // A comma and a marker that is not whole stay in the name unchanged; only a name that is
        // exactly a marker is refused below.
        saved("commas and marker-like names stay whole", usual,
              table({entry("15", "03", "1970", "Dupont, [Date RDV]"),
                     entry("16", "03", "1970", "[Date RDV")}),
              {}, usualLines,
              "15\r\n03\r\n1970\r\nDupont, [Date RDV]\r\n16\r\n03\r\n1970\r\n[Date RDV\r\n", {});

        // Once cleaned, this name is empty, so it is refused; records are counted from 1 in the
        // message.
        refused("a name made only of breaks", table({entry("15", "03", "1970", "\r\n\t \u2028")}),
                {}, "le nom de l'anniversaire n° 1 est vide");
        // The count is per table: the second appointment is n° 2 even though the birthday table is
        // empty.
        refused("an empty text", {},
                table({entry("02", "06", "2026", "Dentiste"), entry("03", "06", "2026", "")}),
                "le texte du rendez-vous n° 2 est vide");
        refused("a name that is a marker", table({entry("15", "03", "1970", "[Date RDV]")}), {},
                "le nom de l'anniversaire n° 1, « [Date RDV] », se lirait comme un début de "
                "section");
        // The marker test ignores letter case, so "[date rdv]" is refused like "[Date RDV]".
        refused("a name that is a marker in other letters",
                table({entry("16", "03", "1970", "[date rdv]")}), {},
                "le nom de l'anniversaire n° 1, « [date rdv] », se lirait comme un début de "
                "section");
        // Cleaning happens before the marker test: the tab and the CRLF at the ends go, and what
        // is left is exactly a section marker.
        refused("a text that becomes a marker", {},
                table({entry("02", "06", "2026", "\t[Configuration]\r\n")}),
                "le texte du rendez-vous n° 1, « [Configuration] », se lirait comme un début de "
                "section");
        // An empty day is refused, unlike an empty year, which is written as 0.
        refused("an empty day", table({entry(Cell(), "03", "1970", "Marie")}), {},
                "le jour de l'anniversaire n° 1 est vide");
        refused("a month that is a marker",
                table({entry("15", "03", "1970", "Marie"),
                       entry("15", "[Date Anniversaire]", "1970", "Paul")}),
                {},
                "le mois de l'anniversaire n° 2, « [Date Anniversaire] », se lirait comme un début "
                "de section");
        // Commas are kept in names but refused in a year.
        refused("a comma in a year", table({entry("15", "03", "19,70", "Marie")}), {},
                "l'année de l'anniversaire n° 1, « 19,70 », contient une virgule");
        // A break inside a day is refused, whereas in a name it would be turned into a space.
        refused("a line break in a day", {}, table({entry("1\n5", "03", "2026", "RDV")}),
                "le jour du rendez-vous n° 1 contient un saut de ligne");
    }

    void saveWritesOnlyWhatReadsBack()
    {
        QFETCH(Settings, settings);
        QFETCH(EntryTable, birthdays);
        QFETCH(EntryTable, appointments);
        QFETCH(QByteArray, settingLines);
        QFETCH(QByteArray, birthdayLines);
        QFETCH(QByteArray, appointmentLines);
        QFETCH(QString, refusal);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        // The example file is written first, so a refused save can be shown to leave these exact
        // bytes in place.
        const QByteArray old = fixture(QStringLiteral("example.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
        }
        const Outcome<> result = SaveDataFile(path, settings, birthdays, appointments);
        if (!refusal.isEmpty()) {
            QVERIFY(!result.ok);
            QCOMPARE(result.error, refusal);
            QCOMPARE(readAll(path), old);
            // Hidden files are listed too, so a temporary file left beside the data file after a
            // refusal would fail this comparison.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("Kelbconf.ini")});
            return;
        }
        QVERIFY2(result.ok, qPrintable(result.error));
        // Each table is followed by five empty lines, which the whole expected file below puts
        // before the next marker and at the end.
        const QByteArray gap = "\r\n\r\n\r\n\r\n\r\n";
        QCOMPARE(readAll(path), "Kelbodates\r\n\r\n[Configuration]\r\n" + settingLines +
                                    "\r\n[Date Anniversaire]\r\n" + birthdayLines + gap +
                                    "[Date RDV]\r\n" + appointmentLines + gap);
        // Saved once more from what the loader gives back, the tables stay the same.
        const EditorTables loaded = LoadEditorTables(readAll(path));
        // A file this save wrote must load without refusal, or a second save from the editor would
        // be blocked.
        QVERIFY(!loaded.saveRefused());
        // The second save writes the tables exactly as the loader returned them, with the same
        // settings.
        QVERIFY(SaveDataFile(path, settings, loaded.BirthdayTable, loaded.AppointmentTable).ok);
        const EditorTables reloaded = LoadEditorTables(readAll(path));
        COMPARE_TABLES(reloaded.BirthdayTable, loaded.BirthdayTable);
        COMPARE_TABLES(reloaded.AppointmentTable, loaded.AppointmentTable);
    }

    // A record the pass reads but a save could not write back (a name made only of control
    // characters) makes the loader refuse saving, with a reason, like a table beyond 1000.
    void loaderRefusesSavingWhatItCannotWriteBack()
    {
        const QByteArray bytes = fixture(QStringLiteral("control-name.ini"));
        const EditorTables loaded = LoadEditorTables(bytes);
        // Both records are still loaded, so the editor shows them, yet saving is refused.
        QCOMPARE(loaded.BirthdayTable.count(), 2);
        QVERIFY(loaded.saveRefused());
        QCOMPARE(loaded.reason,
                 QStringLiteral("Le fichier ne peut pas être réenregistré tel quel : le nom de "
                                "l'anniversaire n° 2 est vide."));
        // A clean file gives no refusal and an empty reason.
        QVERIFY(!LoadEditorTables(fixture(QStringLiteral("example.ini"))).saveRefused());
        QVERIFY(LoadEditorTables(fixture(QStringLiteral("example.ini"))).reason.isEmpty());
    }

    void saveReplacesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        // The first save writes longer names than the second, so leftover bytes from the longer
        // file would make the comparison below fail.
        QVERIFY(SaveDataFile(path, numbers(5, 1, 1), table({entry("1", "1", "2000", "Long name")}),
                             table({entry("2", "2", "2000", "Another long one")}))
                    .ok);
        QVERIFY(SaveDataFile(path, numbers(5, 1, 1), table({entry("15", "03", "1970", "Marie")}),
                             table({entry("02", "06", "1999", "Dentiste")}))
                    .ok);
        QCOMPARE(readAll(path), fixture(QStringLiteral("example.ini")));
        // Only the data file remains after two saves.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("Kelbconf.ini")});
    }

    // A folder that cannot be made (a file stands in its place), and a data file that is a folder:
    // the save fails with a reason and leaves what was there.
    void saveFailureLosesNothing()
    {
        QTemporaryDir dir;
        // A file takes the name of the folder the save needs, so the folder cannot be created.
        const QString blocker = dir.filePath(QStringLiteral("kelbo"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();

        Outcome<> result =
            SaveDataFile(blocker + QStringLiteral("/Kelbconf.ini"), numbers(5, 1, 1), {}, {});
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        // The blocking file keeps its content after the failed save.
        QCOMPARE(readAll(blocker), QByteArray("keep me"));

        const QString folderAsFile = dir.filePath(QStringLiteral("Kelbconf.ini"));
        // The data file path is a folder with a subfolder inside; the save must fail without
        // removing it.
        QVERIFY(QDir().mkpath(folderAsFile + QStringLiteral("/inside")));
        result = SaveDataFile(folderAsFile, numbers(5, 1, 1), {}, {});
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QVERIFY(QFileInfo(folderAsFile + QStringLiteral("/inside")).isDir());
    }

    void encodingKeepsEveryCharacter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("written");

        QTest::newRow("ascii") << "Marie" << QByteArray("Marie");
        QTest::newRow("french accents in windows-1252")
            << "Zoé Éloïse œ €" << QByteArray("Zo\xe9 \xc9lo\xefse \x9c \x80");
        // A character windows-1252 has no byte for makes the saved text UTF-8.
        QTest::newRow("polish in utf-8") << "Łukasz" << QByteArray("\xc5\x81ukasz");
        QTest::newRow("chinese in utf-8") << "李雷" << QString("李雷").toUtf8();
        // Its windows-1252 bytes would read back as UTF-8 "é".
        QTest::newRow("literal mojibake in utf-8") << "Ã©" << QByteArray("\xc3\x83\xc2\xa9");
    }

    void encodingKeepsEveryCharacter()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, written);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        const EntryTable birthdays = table({entry("15", "03", "1970", name)});
        QVERIFY(SaveDataFile(path, numbers(5, 1, 1), birthdays, {}).ok);
        const QByteArray bytes = readAll(path);
        // The encoded name must stand on its own line between CRLFs, and loading the saved bytes
        // must give back the same table.
        QVERIFY(bytes.contains("\r\n" + written + "\r\n"));
        COMPARE_TABLES(LoadEditorTables(bytes).BirthdayTable, birthdays);
    }

    void decodeTellsTheEncodingApart_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");

        QTest::newRow("windows-1252") << QByteArray("Zo\xe9 \x80 \x9c") << "Zoé € œ";
        QTest::newRow("utf-8") << QByteArray("Zo\xc3\xa9 \xe2\x82\xac") << "Zoé €";
        QTest::newRow("utf-8 with byte order mark")
            << QByteArray("\xef\xbb\xbfZo\xc3\xa9") << "Zoé";
        QTest::newRow("ascii") << QByteArray("Marie") << "Marie";
        // A byte order mark selects UTF-16 in either byte order.
        QTest::newRow("utf-16, little end first")
            << QByteArray::fromHex("fffe5a006f00e9002000ac20") << "Zoé €";
        QTest::newRow("utf-16, big end first")
            << QByteArray::fromHex("feff005a006f00e920ac") << "Zoé€";
        // What a damaged UTF-16 file holds still reads as text that can be written back.
        QTest::newRow("utf-16, a lone surrogate")
            << QByteArray::fromHex("fffe410000d84200") << QStringLiteral("A\uFFFDB");
        // A trailing odd byte cannot complete a UTF-16 unit and reads as U+FFFD.
        QTest::newRow("utf-16, an odd byte at the end")
            << QByteArray::fromHex("fffe410042") << QStringLiteral("A\uFFFD");
        // Only the first mark is taken as the byte order mark; the second is kept as the character
        // U+FEFF.
        QTest::newRow("utf-16, a second mark is a character")
            << QByteArray::fromHex("fffefffe4100") << QStringLiteral("\uFEFFA");
        // One windows-1252 byte in a UTF-8 file (another program appended a line): each line is
        // read on its own, and the stray byte costs no other line its accents.
        QTest::newRow("utf-8 with a stray windows-1252 line")
            << QByteArray("Zo\xc3\xa9\r\nH\xe9l\xe8ne\r\n\xc3\x89ric\r\n")
            << "Zoé\r\nHélène\r\nÉric\r\n";
        // The mark at the start does not force UTF-8 on the later line, which still reads as
        // windows-1252.
        QTest::newRow("utf-8 mark with a stray windows-1252 line")
            << QByteArray("\xef\xbb\xbfZo\xc3\xa9\nL\xe9"
                          "a\n")
            << "Zoé\nLéa\n";
        // A line read on its own that starts with U+FEFF keeps it, as a whole UTF-8 file does.
        QTest::newRow("utf-8 line starting with U+FEFF beside a windows-1252 line")
            << QByteArray("Zo\xe9\r\n\xef\xbb\xbf\xc3\x89ric\r\n\xc3\xa9t\xc3\xa9\r\n")
            << QStringLiteral("Zo\u00e9\r\n\uFEFF\u00c9ric\r\n\u00e9t\u00e9\r\n");
        // A windows-1252 file with one line that happens to be UTF-8: the file's own encoding.
        QTest::newRow("windows-1252 with a line that reads as utf-8")
            << QByteArray("L\xe9"
                          "a\r\n\xc3\xa9t\xc3\xa9\r\nZo\xe9\r\n")
            << "Léa\r\nÃ©tÃ©\r\nZoé\r\n";
    }

    void decodeTellsTheEncodingApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        // decodeDataFile turns the raw bytes into text without any other context, so each row
        // tests it alone.
        QCOMPARE(decodeDataFile(bytes), text);
    }

    // A UTF-8 file with one windows-1252 line, loaded and saved again: every name keeps its
    // accents, none becomes "Ã©", and the file reads back as loaded.
    void aStrayByteCostsNoOtherLineItsAccents()
    {
        // The first part is real UTF-8 from toUtf8, and the appended raw bytes carry one
        // windows-1252 line in the middle of the "Hélène" name.
        const QByteArray mixed =
            QStringLiteral("Kelbodates\r\n\r\n[Configuration]\r\n 5 \r\n 1 \r\n 1 \r\n\r\n"
                           "[Date Anniversaire]\r\n15\r\n03\r\n1970\r\nZoé Ørsted\r\n"
                           "16\r\n03\r\n1980\r\nH")
                .toUtf8() +
            "\xe9l\xe8ne\r\n\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n\r\n\r\n\r\n\r\n\r\n";
        const EditorTables loaded = LoadEditorTables(mixed);
        QVERIFY(!loaded.saveRefused());
        QCOMPARE(describe(loaded.BirthdayTable),
                 (QStringList{"15|03|1970|Zoé Ørsted", "16|03|1980|Hélène"}));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        QVERIFY(
            SaveDataFile(path, numbers(5, 1, 1), loaded.BirthdayTable, loaded.AppointmentTable).ok);
        COMPARE_TABLES(LoadEditorTables(readAll(path)).BirthdayTable, loaded.BirthdayTable);
        // The byte sequence checked here is the UTF-8 start of "Ã", which would appear if an
        // accented letter had been encoded twice.
        QVERIFY(!readAll(path).contains("\xc3\x83"));
    }

    // The code page, byte for byte and character for character, against the system's converter:
    // each byte reads as the system reads it, and a character is written as the byte that reads
    // back as it, or as UTF-8 when no byte does.
    void codePageMatchesTheSystemConverter()
    {
        // The system's windows-1252 decoder is the reference; the test stops early if the platform
        // lacks it.
        QStringDecoder system("windows-1252");
        QVERIFY(system.isValid());
        QHash<char16_t, char> byteOf;
        for (int byte = 0; byte < 256; ++byte) {
            const QByteArray one(1, char(byte));
            const QString expected = system(one);
            // Each single byte must decode to exactly one UTF-16 unit, so the byte-to-character
            // table below has one entry per byte.
            QCOMPARE(expected.size(), 1);
            QCOMPARE(decodeDataFile(one), expected);
            // byteOf maps each character back to the byte that reads as it, for the encoding check
            // that follows.
            byteOf.insert(expected.at(0).unicode(), char(byte));
        }
        // Every code unit below 0x10000 is tried except surrogates, which cannot stand alone as
        // characters.
        for (int u = 0; u < 0x10000; ++u) {
            if (QChar::isSurrogate(char32_t(u)))
                continue;
            const QString text{QChar(char16_t(u))};
            const auto byte = byteOf.constFind(char16_t(u));
            // A character with a byte of its own must be written as that single byte; any other
            // one must come out as its UTF-8 form.
            const QByteArray expected =
                byte != byteOf.cend() ? QByteArray(1, *byte) : text.toUtf8();
            if (encodeDataFile(text) != expected)
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(u, 4, 16, QLatin1Char('0'))));
        }
        // Read eight bytes at a time: every special byte at every place of a longer text, among
        // neighbours just outside the special range.
        for (int special = 0x80; special < 0xA0; ++special) {
            // The six-byte pattern repeated three times plus one byte gives 19 bytes, so at runs
            // over every position.
            for (int at = 0; at < 19; ++at) {
                QByteArray bytes = QByteArray("\x7f\xa0\xe0\xc0\x60\xff").repeated(3) + "\xe9";
                bytes[at] = char(special);
                if (decodeDataFile(bytes) != system(bytes))
                    QFAIL(qPrintable(QStringLiteral("byte %1 at %2").arg(special, 0, 16).arg(at)));
            }
        }
        // The same neighbours without any special byte, 24 bytes long, must also read as the
        // system reads them.
        const QByteArray neighbours = QByteArray("\x7f\xa0\xe0\xc0\x60\xff").repeated(4);
        QCOMPARE(decodeDataFile(neighbours), system(neighbours));
        // Mixed in one text, and a character without a byte making the whole text UTF-8.
        QCOMPARE(encodeDataFile(QStringLiteral("Zoé € œ \u0081")),
                 QByteArray("Zo\xe9 \x80 \x9c \x81"));
        // One character with no windows-1252 byte turns the whole text into UTF-8, including the é
        // that had a byte of its own.
        QCOMPARE(encodeDataFile(QStringLiteral("Zoé Łukasz")),
                 QStringLiteral("Zoé Łukasz").toUtf8());
    }

    void loaderReadsLineByLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<EntryTable>("birthdays");
        QTest::addColumn<EntryTable>("appointments");
        QTest::addColumn<QList<int>>("unread"); // the lines no section takes

        QTest::newRow("example") << fixture("example.ini")
                                 << table({entry("15", "03", "1970", "Marie")})
                                 << table({entry("02", "06", "1999", "Dentiste")}) << QList<int>();
        // On loading, day and month get two digits and a year written as 0 reads back as "00".
        QTest::newRow("numbers get two digits, year 0 reads 00")
            << fixture("fresh-add.ini")
            << table({entry("05", "03", "1970", "Zoé"), entry("15", "03", "00", "Éloïse")})
            << table({entry("07", "01", "00", "Fête des rois")}) << QList<int>();
        QTest::newRow("only the settings")
            << fixture("settings-only.ini") << EntryTable() << EntryTable() << QList<int>();
        QTest::newRow("commas stay in names, a record on one line")
            << fixture("commas.ini")
            << table({entry("15", "03", "1970", "Dupont, Marie"),
                      entry("15", "03", "1970", "Marie, Jeanne"),
                      entry("16", "03", "1980", "Paul")})
            << table({entry("20", "03", "2026", "Réunion, salle 2")}) << QList<int>();
        // The numbers in unread are the line numbers of the file, as reported by parseDataFile.
        QTest::newRow("record cut off by the end")
            << fixture("cut-off.ini") << table({entry("15", "03", "1970", "Marie")}) << EntryTable()
            << QList<int>{13, 14};
        // Two empty lines before the next marker, as a hand edit leaves them: the section ends at
        // the first, as in the reminder pass, and the appointment is kept.
        QTest::newRow("a short gap before the next marker loses nothing")
            << fixture("short-gap.ini") << table({entry("15", "03", "1970", "Marie")})
            << table({entry("16", "03", "2026", "Dentiste")}) << QList<int>();
        // After the empty value the loader reads no further in that section, so those later lines
        // are listed as unread.
        QTest::newRow("an empty value hides the rest of the section")
            << fixture("hole.ini") << table({entry("15", "03", "1970", "Marie")}) << EntryTable()
            << QList<int>{14, 15, 16, 20, 21, 22, 23};
        QTest::newRow("utf-8 file")
            << fixture("utf8.ini")
            << table({entry("15", "03", "1990", "Łukasz"), entry("16", "03", "1991", "李雷")})
            << EntryTable() << QList<int>();
        // The name "7" is kept as text, and the blanks around every value are stripped.
        QTest::newRow("names are text, blanks stripped")
            << QByteArray("[Date Anniversaire]\r\n 5 \r\n3\r\n 0 \r\n 7 \r\n\r\n\r\n\r\n\r\n")
            << table({entry("05", "03", "00", "7")}) << EntryTable() << QList<int>();
        // LF, a lone CR and CRLF all end a line, and the last item is read even with no line end
        // after it.
        QTest::newRow("line ends LF, lone CR, no final end")
            << QByteArray("[Date RDV]\n1\r2\r\n2026\nFin") << EntryTable()
            << table({entry("01", "02", "2026", "Fin")}) << QList<int>();
        // Blanks around a marker are dropped as around every item, as the reminder pass does.
        QTest::newRow("a marker with blanks around it")
            << QByteArray(" [Date RDV]\t\r\n1\r\n2\r\n2026\r\nX\r\n") << EntryTable()
            << table({entry("01", "02", "2026", "X")}) << QList<int>();
        // "[Date RDV]x" is not a marker, so no section starts and all five lines, counted from 1,
        // are unread.
        QTest::newRow("a marker must be the whole item")
            << QByteArray("[Date RDV]x\r\n1\r\n2\r\n2026\r\nX\r\n") << EntryTable() << EntryTable()
            << QList<int>{1, 2, 3, 4, 5};
    }

    void loaderReadsLineByLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(EntryTable, birthdays);
        QFETCH(EntryTable, appointments);

        QFETCH(QList<int>, unread);

        const EditorTables loaded = LoadEditorTables(bytes);
        COMPARE_TABLES(loaded.BirthdayTable, birthdays);
        COMPARE_TABLES(loaded.AppointmentTable, appointments);
        // Lines that no section takes would be lost by a save, which is refused.
        QCOMPARE(loaded.saveRefused(), !unread.isEmpty());
        if (!unread.isEmpty())
            QCOMPARE(loaded.loss, EditorTables::Loss::UnreadLines);
        // The visitor discards every setting and record, since only the unread line numbers from
        // the parse are compared.
        struct Ignore : DataFileVisitor {
            void setting(int, QStringView) override {}
            void record(Section, const RawRecord &) override {}
        } ignore;
        QCOMPARE(parseDataFile(decodeDataFile(bytes), ignore).lines, unread);
    }

    void loaderKeepsAtMostAThousandEntries()
    {
        // 1001 birthdays are written, one more than the loader keeps.
        QByteArray bytes = "[Date Anniversaire]\r\n";
        for (int i = 1; i <= 1001; ++i)
            bytes += "1\r\n2\r\n2000\r\nN" + QByteArray::number(i) + "\r\n";
        bytes += "\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n3\r\n4\r\n2026\r\nApres\r\n";
        const EditorTables loaded = LoadEditorTables(bytes);
        // The table holds Capacity records, and at(1000) holding N1000, the thousandth record
        // read, shows the record after it is dropped.
        QCOMPARE(loaded.BirthdayTable.count(), EntryTable::Capacity);
        QCOMPARE(loaded.BirthdayTable.at(1000).name.toText(), QStringLiteral("N1000"));
        // Dropping a record would lose it on the next save, so saving is refused.
        QVERIFY(loaded.saveRefused());
        // The section after the overflowing one is still read.
        QCOMPARE(loaded.AppointmentTable.count(), 1);
    }

    void reloadAndSaveGivesTheSameFile()
    {
        // Loading the example and saving its tables with the same settings must give the same
        // bytes back.
        const QByteArray before = fixture(QStringLiteral("example.ini"));
        const EditorTables loaded = LoadEditorTables(before);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        QVERIFY(
            SaveDataFile(path, numbers(5, 1, 1), loaded.BirthdayTable, loaded.AppointmentTable).ok);
        QCOMPARE(readAll(path), before);
    }

    void filesAreFoundWhateverTheirCase()
    {
        QTemporaryDir dir;
        // XDG_CONFIG_HOME points the path functions at the temporary folder; the change stays in
        // the process environment for the tests that follow.
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        const QString folder = dir.filePath(QStringLiteral("kelbo"));
        QCOMPARE(kelboFolder(), folder);
        // With no file present yet, the data file path uses the name Kelbconf.ini.
        QCOMPARE(dataFilePath(), folder + QStringLiteral("/Kelbconf.ini"));

        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : {QStringLiteral("KELBCONF.INI"), QStringLiteral("kelsnd.WAV")}) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Once a file of the same name in other letters exists, its actual name is returned
        // instead of the default spelling.
        QCOMPARE(dataFilePath(), folder + QStringLiteral("/KELBCONF.INI"));
        // The sound switch file is found in the same case-insensitive way.
        QCOMPARE(soundSwitchPath(), folder + QStringLiteral("/kelsnd.WAV"));
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
