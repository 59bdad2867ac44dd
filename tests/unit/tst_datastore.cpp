// SPDX-License-Identifier: GPL-3.0-or-later
// The one door to the data file: what a reading finds (a file, none ever, one just gone, one that
// cannot be read), what it could not take (unread lines, entries past a table's capacity, text
// decoded by guess), and what each writer refuses: a read-modify-write (an import) and a
// replacement (the configuration window's save) never write over a file whose reading is
// incomplete, and a replacement never writes over a file that changed without saying so.
#include "data/datastore.h"
#include "scan/scan.h"
#include "testsupport.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace
{
// Birthdays "day|month|year|name" of the first of March on, one per day, named from first.
QStringList manyBirthdays(int count)
{
    QStringList records;
    for (int i = 0; i < count; ++i)
        records.append(QStringLiteral("%1|%2|1970|Personne %3")
                           .arg(i % 28 + 1)
                           .arg(i / 28 % 12 + 1)
                           .arg(i + 1));
    return records;
}

const QByteArray Example = dataFile({"15|03|1970|Marie"}, {"02|06|1999|Dentiste"});

// A data file Kelbo cannot read whole, and why.
struct Incomplete {
    QByteArray bytes;
    QString reason;
};

QList<QPair<QString, Incomplete>> incompleteFiles()
{
    // A blank line typed inside a section: the record after it is not read.
    QByteArray hole = Example;
    hole.replace("Marie\r\n", "Marie\r\n\r\n16\r\n03\r\n1980\r\nPaul\r\n");
    return {
        {QStringLiteral("a blank line inside a section"),
         {hole, QStringLiteral("Kelbo ne sait pas lire les lignes 14 à 17 du fichier de données "
                               "(la première contient : « 16 »).")}},
        {QStringLiteral("entries past a table's capacity"),
         {dataFile(manyBirthdays(EntryTable::Capacity + 1), {}),
          QStringLiteral("Le fichier contient plus de 1000 entrées dans une liste : seules les "
                         "1000 premières peuvent être chargées.")}},
    };
}
} // namespace

class TestDataStore : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString folder() const { return m_dir.filePath(QStringLiteral("kelbo")); }
    QString path() const { return folder() + QStringLiteral("/Kelbconf.ini"); }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QDir(folder()).removeRecursively();
        QVERIFY(QDir().mkpath(folder()));
    }

    // What a reading finds, step after step on one door: a file never there is no file read
    // before (a first run); once read, a file that goes is gone, and the door keeps what it
    // last read; one that comes back is read again. Something that is not a file cannot be read.
    void readingStates_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("states");
        // Steps: "write", "write other", "remove", "folder", "fifo", "read".
        QTest::newRow("never existed") << QStringList{"read"} << QStringList{"missing"};
        QTest::newRow("read") << QStringList{"write", "read"} << QStringList{"read Marie"};
        QTest::newRow("just gone") << QStringList{"write", "read", "remove", "read"}
                                   << QStringList{"read Marie", "gone Marie"};
        QTest::newRow("gone, then back with other dates")
            << QStringList{"write", "read", "remove", "read", "write other", "read"}
            << QStringList{"read Marie", "gone Marie", "read Zoé"};
        QTest::newRow("gone, never read through this door")
            << QStringList{"write", "remove", "read"} << QStringList{"missing"};
        QTest::newRow("a folder in its place")
            << QStringList{"folder", "read"}
            << QStringList{"failed c'est un dossier, pas un fichier"};
        QTest::newRow("a FIFO in its place")
            << QStringList{"fifo", "read"}
            << QStringList{"failed ce n'est pas un fichier ordinaire"};
        QTest::newRow("read, then a folder in its place")
            << QStringList{"write", "read", "remove", "folder", "read"}
            << QStringList{"read Marie", "failed c'est un dossier, pas un fichier"};
    }

    void readingStates()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, states);
        DataStore store(path());
        QStringList seen;
        for (const QString &step : steps) {
            if (step == QLatin1String("write")) {
                writeFile(path(), Example);
            } else if (step == QLatin1String("write other")) {
                writeFile(path(), dataFile({"14|03|1990|Zoé"}, {}));
            } else if (step == QLatin1String("remove")) {
                QVERIFY(QFile::remove(path()));
            } else if (step == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(path()));
            } else if (step == QLatin1String("fifo")) {
                QVERIFY(::mkfifo(QFile::encodeName(path()).constData(), 0600) == 0);
            } else {
                const TablesReading reading = store.readTables();
                const auto first = [&reading] {
                    return reading.tables.BirthdayTable.count() > 0
                               ? reading.tables.BirthdayTable.at(1).name.toText()
                               : QStringLiteral("(none)");
                };
                switch (reading.file.state) {
                case DataReading::State::Missing:
                    QVERIFY(reading.file.bytes.isEmpty());
                    seen.append(QStringLiteral("missing"));
                    break;
                case DataReading::State::Read:
                    seen.append(QStringLiteral("read ") + first());
                    break;
                case DataReading::State::Gone:
                    QVERIFY(!reading.file.now());
                    seen.append(QStringLiteral("gone ") + first());
                    break;
                case DataReading::State::Failed:
                    seen.append(QStringLiteral("failed ") + reading.file.error);
                    break;
                }
                QCOMPARE(reading.file.path, path());
            }
        }
        QCOMPARE(seen, states);
        QCOMPARE(store.hasRead(), states.join(u' ').contains(QLatin1String("read ")));
    }

    // The file's name is found whatever its case, as the windows and the command line find it.
    void theNameIsFoundWhateverItsCase()
    {
        const QString upper = folder() + QStringLiteral("/KELBCONF.INI");
        writeFile(upper, Example);
        DataStore store(path());
        const DataReading reading = store.read();
        QCOMPARE(int(reading.state), int(DataReading::State::Read));
        QCOMPARE(reading.path, upper);
        QCOMPARE(reading.bytes, Example);
    }

    // What the reading could not take, and what it took by guess.
    void readingGaps_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<int>>("unread");
        QTest::addColumn<int>("pastCapacity");
        QTest::addColumn<QList<int>>("guessed");
        QTest::addColumn<QStringList>("names");

        QTest::newRow("complete") << Example << QList<int>() << 0 << QList<int>()
                                  << QStringList{"Marie"};
        const QList<QPair<QString, Incomplete>> incomplete = incompleteFiles();
        QTest::newRow("a blank line inside a section")
            << incomplete.at(0).second.bytes << QList<int>{14, 15, 16, 17} << 0 << QList<int>()
            << QStringList{"Marie"};
        QTest::newRow("past capacity")
            << incomplete.at(1).second.bytes << QList<int>() << 1 << QList<int>() << QStringList();
        // One windows-1252 byte in a UTF-8 file: that line alone is read as windows-1252.
        QTest::newRow("a stray windows-1252 byte in UTF-8")
            << QStringLiteral("Kelbodates\r\n\r\n[Date Anniversaire]\r\n15\r\n03\r\n1970\r\n"
                              "Zoé Müller\r\n16\r\n03\r\n1980\r\nH")
                       .toUtf8() +
                   "\xe9l\xe8ne\r\n\r\n"
            << QList<int>() << 0 << QList<int>{11} << QStringList{"Zoé Müller", "Hélène"};
        // A windows-1252 file with one line that UTF-8 would read otherwise: the file's own
        // encoding wins, and that line is the guess.
        QTest::newRow("a windows-1252 line that looks like UTF-8")
            << QByteArray("Kelbodates\r\n\r\n[Date Anniversaire]\r\n15\r\n03\r\n1970\r\n"
                          "Z\xf6\xe9\r\n16\r\n03\r\n1980\r\nL\xe9on\r\n17\r\n03\r\n1980\r\n"
                          "\xc3\xa9t\xc3\xa9\r\n\r\n")
            << QList<int>() << 0 << QList<int>{15} << QStringList{"Zöé", "Léon", "Ã©tÃ©"};
    }

    void readingGaps()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QList<int>, unread);
        QFETCH(int, pastCapacity);
        QFETCH(QList<int>, guessed);
        QFETCH(QStringList, names);
        writeFile(path(), bytes);
        DataStore store(path());
        const TablesReading reading = store.readTables();
        QCOMPARE(reading.tables.gaps.unread.lines, unread);
        QCOMPARE(reading.tables.gaps.pastCapacity, pastCapacity);
        QCOMPARE(reading.tables.gaps.guessedLines, guessed);
        QCOMPARE(reading.tables.gaps.incomplete(), !unread.isEmpty() || pastCapacity > 0);
        if (!names.isEmpty())
            QCOMPARE(describe(reading.tables.BirthdayTable)
                         .replaceInStrings(QRegularExpression(QStringLiteral("^.*\\|")), QString()),
                     names);
        // The reminder pass reads the same.
        const ScanResult pass = ScanReminders(bytes, Today);
        QCOMPARE(pass.gaps.unread.lines, unread);
        QCOMPARE(pass.gaps.guessedLines, guessed);
    }

    // Each writer refuses to write over a file it cannot read whole, with the reason the user
    // reads, and leaves it byte for byte.
    void writersRefuseAnIncompleteReading_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("writer");
        for (const auto &[name, file] : incompleteFiles()) {
            for (const QString &writer : {QStringLiteral("update"), QStringLiteral("replace")})
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(writer))
                    << file.bytes << file.reason << writer;
        }
        // A record a save could not write back: a read-modify-write would lose it.
        QTest::newRow("a name of control characters, update")
            << dataFile({"15|03|1970|\x01\x02"}, {})
            << "Le fichier ne peut pas être réenregistré tel quel : le nom de l'anniversaire "
               "n° 1 est vide."
            << "update";
    }

    void writersRefuseAnIncompleteReading()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QFETCH(QString, writer);
        writeFile(path(), bytes);
        DataStore store(path());
        const QByteArray written = dataFile({"01|01|2000|Nouveau"}, {});
        WriteOutcome outcome;
        bool asked = false;
        if (writer == QLatin1String("update")) {
            outcome = store.update([&](const TablesReading &) {
                asked = true;
                return DataFileChange{DataFileChange::Kind::Write, written, {}};
            });
        } else {
            outcome = store.replace(bytes, written);
        }
        QCOMPARE(int(outcome.kind), int(WriteOutcome::Kind::Refused));
        QCOMPARE(outcome.error, reason);
        QVERIFY(!asked);
        QCOMPARE(readAll(path()), bytes);
    }

    // A file gone between an import's first look and its write is no empty file: writing the
    // cards alone would stand in for every entry it held. Nothing is written.
    void aReadModifyWriteNeverFillsTheGapOfAFileJustGone()
    {
        writeFile(path(), Example);
        DataStore store(path());
        QCOMPARE(int(store.readTables().file.state), int(DataReading::State::Read));
        QVERIFY(QFile::remove(path()));
        bool asked = false;
        const WriteOutcome outcome = store.update([&](const TablesReading &) {
            asked = true;
            return DataFileChange{
                DataFileChange::Kind::Write, dataFile({"01|01|2000|Seul"}, {}), {}};
        });
        QCOMPARE(int(outcome.kind), int(WriteOutcome::Kind::Failed));
        QCOMPARE(outcome.error, QStringLiteral("le fichier de données a disparu depuis sa lecture "
                                               "; réessayez quand il sera revenu"));
        QVERIFY(!asked);
        QVERIFY(!QFileInfo::exists(path()));
    }

    // The configuration window's save: a file that is no longer the one it loaded (changed,
    // gone, or come since the window opened on none) is not written over; the caller asks the
    // user and tries again with what the file holds now.
    void replaceComparesFirst_data()
    {
        QTest::addColumn<bool>("loaded");   // a file when the window opened
        QTest::addColumn<QString>("since"); // "nothing", "changed", "gone", "come"
        QTest::addColumn<int>("outcome");
        QTest::newRow("unchanged") << true << "nothing" << int(WriteOutcome::Kind::Written);
        QTest::newRow("none then and now")
            << false << "nothing" << int(WriteOutcome::Kind::Written);
        QTest::newRow("changed") << true << "changed" << int(WriteOutcome::Kind::Changed);
        QTest::newRow("gone") << true << "gone" << int(WriteOutcome::Kind::Changed);
        QTest::newRow("come after the window opened")
            << false << "come" << int(WriteOutcome::Kind::Changed);
    }

    void replaceComparesFirst()
    {
        QFETCH(bool, loaded);
        QFETCH(QString, since);
        QFETCH(int, outcome);
        if (loaded)
            writeFile(path(), Example);
        DataStore store(path());
        const std::optional<QByteArray> expected = store.read().now();
        const QByteArray other = dataFile({"14|03|1990|Zoé"}, {});
        if (since == QLatin1String("changed") || since == QLatin1String("come"))
            writeFile(path(), other);
        else if (since == QLatin1String("gone"))
            QVERIFY(QFile::remove(path()));
        const std::optional<QByteArray> before =
            QFileInfo::exists(path()) ? std::optional<QByteArray>(readAll(path())) : std::nullopt;

        const QByteArray written = dataFile({"01|01|2000|Nouveau"}, {});
        const WriteOutcome result = store.replace(expected, written);
        QCOMPARE(int(result.kind), outcome);
        if (result.kind == WriteOutcome::Kind::Written) {
            QCOMPARE(readAll(path()), written);
            return;
        }
        QVERIFY(result.current == before);
        QCOMPARE(QFileInfo::exists(path()), before.has_value());
        if (before)
            QCOMPARE(readAll(path()), *before);
        // Once the user agrees, the file as it is now is replaced.
        const WriteOutcome again = store.replace(result.current, written);
        QCOMPARE(int(again.kind), int(WriteOutcome::Kind::Written));
        QCOMPARE(readAll(path()), written);
    }
};

QTEST_GUILESS_MAIN(TestDataStore)
#include "tst_datastore.moc"
