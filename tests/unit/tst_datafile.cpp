#include "data/datafile.h"
#include "data/textcodec.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

Q_DECLARE_METATYPE(EntryTable)

class TestDataFile : public QObject
{
    Q_OBJECT

private:
    static Settings numbers(int delay, int show, int active)
    {
        return {Cell(delay), Cell(show), Cell(active)};
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
        const QString path = dir.filePath(QStringLiteral("kelbo/Kelbconf.ini"));
        const SaveResult result = SaveDataFile(path, settings, birthdays, appointments);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(readAll(path), fixture(fixtureName));
    }

    void saveReplacesTheOldFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        QVERIFY(SaveDataFile(path, numbers(5, 1, 1), table({entry("1", "1", "2000", "Long name")}),
                             table({entry("2", "2", "2000", "Another long one")}))
                    .ok);
        QVERIFY(SaveDataFile(path, numbers(5, 1, 1), table({entry("15", "03", "1970", "Marie")}),
                             table({entry("02", "06", "1999", "Dentiste")}))
                    .ok);
        QCOMPARE(readAll(path), fixture(QStringLiteral("example.ini")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 QStringList{QStringLiteral("Kelbconf.ini")});
    }

    // A folder that cannot be made (a file stands in its place), and a data file that is a folder:
    // the save fails with a reason and leaves what was there.
    void saveFailureLosesNothing()
    {
        QTemporaryDir dir;
        const QString blocker = dir.filePath(QStringLiteral("kelbo"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();

        SaveResult result =
            SaveDataFile(blocker + QStringLiteral("/Kelbconf.ini"), numbers(5, 1, 1), {}, {});
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(readAll(blocker), QByteArray("keep me"));

        const QString folderAsFile = dir.filePath(QStringLiteral("Kelbconf.ini"));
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
    }

    void decodeTellsTheEncodingApart()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeDataFile(bytes), text);
    }

    void loaderReadsLineByLine_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<EntryTable>("birthdays");
        QTest::addColumn<EntryTable>("appointments");

        QTest::newRow("example") << fixture("example.ini")
                                 << table({entry("15", "03", "1970", "Marie")})
                                 << table({entry("02", "06", "1999", "Dentiste")});
        QTest::newRow("numbers get two digits, year 0 reads 00")
            << fixture("fresh-add.ini")
            << table({entry("05", "03", "1970", "Zoé"), entry("15", "03", "00", "Éloïse")})
            << table({entry("07", "01", "00", "Fête des rois")});
        QTest::newRow("only the settings")
            << fixture("settings-only.ini") << EntryTable() << EntryTable();
        QTest::newRow("commas stay in names, a record on one line")
            << fixture("commas.ini")
            << table({entry("15", "03", "1970", "Dupont, Marie"),
                      entry("15", "03", "1970", "Marie, Jeanne"),
                      entry("16", "03", "1980", "Paul")})
            << table({entry("20", "03", "2026", "Réunion, salle 2")});
        QTest::newRow("record cut off by the end")
            << fixture("cut-off.ini") << table({entry("15", "03", "1970", "Marie")})
            << EntryTable();
        // Two empty lines before the next marker, as a hand edit leaves them: the section ends at
        // the first, as in the reminder pass, and the appointment is kept.
        QTest::newRow("a short gap before the next marker loses nothing")
            << fixture("short-gap.ini") << table({entry("15", "03", "1970", "Marie")})
            << table({entry("16", "03", "2026", "Dentiste")});
        QTest::newRow("an empty value hides the rest of the section")
            << fixture("hole.ini") << table({entry("15", "03", "1970", "Marie")}) << EntryTable();
        QTest::newRow("utf-8 file")
            << fixture("utf8.ini")
            << table({entry("15", "03", "1990", "Łukasz"), entry("16", "03", "1991", "李雷")})
            << EntryTable();
        QTest::newRow("names are text, blanks stripped")
            << QByteArray("[Date Anniversaire]\r\n 5 \r\n3\r\n 0 \r\n 7 \r\n\r\n\r\n\r\n\r\n")
            << table({entry("05", "03", "00", "7")}) << EntryTable();
        QTest::newRow("line ends LF, lone CR, no final end")
            << QByteArray("[Date RDV]\n1\r2\r\n2026\nFin") << EntryTable()
            << table({entry("01", "02", "2026", "Fin")});
        // Blanks around a marker are dropped as around every item, as the reminder pass does.
        QTest::newRow("a marker with blanks around it")
            << QByteArray(" [Date RDV]\t\r\n1\r\n2\r\n2026\r\nX\r\n") << EntryTable()
            << table({entry("01", "02", "2026", "X")});
        QTest::newRow("a marker must be the whole item")
            << QByteArray("[Date RDV]x\r\n1\r\n2\r\n2026\r\nX\r\n") << EntryTable() << EntryTable();
    }

    void loaderReadsLineByLine()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(EntryTable, birthdays);
        QFETCH(EntryTable, appointments);

        const EditorTables loaded = LoadEditorTables(bytes);
        COMPARE_TABLES(loaded.BirthdayTable, birthdays);
        COMPARE_TABLES(loaded.AppointmentTable, appointments);
        QVERIFY(!loaded.overflow);
    }

    void loaderKeepsAtMostAThousandEntries()
    {
        QByteArray bytes = "[Date Anniversaire]\r\n";
        for (int i = 1; i <= 1001; ++i)
            bytes += "1\r\n2\r\n2000\r\nN" + QByteArray::number(i) + "\r\n";
        bytes += "\r\n\r\n\r\n\r\n\r\n[Date RDV]\r\n3\r\n4\r\n2026\r\nApres\r\n";
        const EditorTables loaded = LoadEditorTables(bytes);
        QCOMPARE(loaded.BirthdayTable.count(), EntryTable::Capacity);
        QCOMPARE(loaded.BirthdayTable.at(1000).name.toText(), QStringLiteral("N1000"));
        QVERIFY(loaded.overflow);
        QCOMPARE(loaded.AppointmentTable.count(), 1);
    }

    void reloadAndSaveGivesTheSameFile()
    {
        const QByteArray original = fixture(QStringLiteral("example.ini"));
        const EditorTables loaded = LoadEditorTables(original);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        QVERIFY(
            SaveDataFile(path, numbers(5, 1, 1), loaded.BirthdayTable, loaded.AppointmentTable).ok);
        QCOMPARE(readAll(path), original);
    }

    void filesAreFoundWhateverTheirCase()
    {
        QTemporaryDir dir;
        qputenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit());
        const QString folder = dir.filePath(QStringLiteral("kelbo"));
        QCOMPARE(kelboFolder(), folder);
        QCOMPARE(dataFilePath(), folder + QStringLiteral("/Kelbconf.ini"));

        QVERIFY(QDir().mkpath(folder));
        for (const QString &name : {QStringLiteral("KELBCONF.INI"), QStringLiteral("kelsnd.WAV")}) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(dataFilePath(), folder + QStringLiteral("/KELBCONF.INI"));
        QCOMPARE(soundSwitchPath(), folder + QStringLiteral("/kelsnd.WAV"));
    }
};

QTEST_GUILESS_MAIN(TestDataFile)
#include "tst_datafile.moc"
