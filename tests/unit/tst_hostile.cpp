// SPDX-License-Identifier: GPL-3.0-or-later
// Hostile data files, made here rather than kept in the repository: huge files, huge lines, NUL
// bytes, odd line ends, a byte order mark, repeated or short sections, numbers out of every range.
// Each goes through the real read path and both readers. No crash or hang; the loader keeps at
// most a table's capacity and says when the file held more; the pass reads every record, so the
// record at the very end of a huge file is still listed.
#include "data/editortables.h"
#include "files/privatefile.h"
#include "scan/scan.h"
#include "testsupport.h"

#include <future>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace
{
// Rows built on this header expect a startup delay of 5, the first of its three space-padded
// values, so these are the bytes of a plain configuration section ending in an empty line.
const QByteArray Settings551 = "Kelbodates\r\n\r\n[Configuration]\r\n 5 \r\n 1 \r\n 1 \r\n\r\n";
// Five empty lines close each section before the next marker, as the writer's layout has them.
const QByteArray Gap = "\r\n\r\n\r\n\r\n\r\n";

// One record in the writer's layout.
QByteArray record(const QByteArray &day, const QByteArray &month, const QByteArray &year,
                  const QByteArray &name, const QByteArray &end = "\r\n")
{
    // Each of the four fields is followed by the given line end, so passing "\r" builds lone-CR
    // records; for example, record("12", "03", "1990", "Marie") gives
    // "12\r\n03\r\n1990\r\nMarie\r\n", 20 bytes.
    return day + end + month + end + year + end + name + end;
}

// count records on 1 July, far from the test's day, so that none of them is listed.
QByteArray filler(int count, const QByteArray &year)
{
    QByteArray bytes;
    // A filler record is at most 37 bytes: 29 of fields, with a five-digit index in the 21-byte
    // name, plus 8 of line ends. Reserving 40 per record keeps the buffer from growing again
    // inside the loop.
    bytes.reserve(count * 40);
    for (int i = 0; i < count; ++i)
        bytes += record("01", "07", year, "Personne num\xe9ro " + QByteArray::number(i));
    return bytes;
}

// Settings, then the birthday marker and records, a gap, the appointment marker and records, and a
// closing gap.
QByteArray withSections(const QByteArray &birthdays, const QByteArray &appointments)
{
    return Settings551 + "[Date Anniversaire]\r\n" + birthdays + Gap + "[Date RDV]\r\n" +
           appointments + Gap;
}

// The exact line the scan is expected to give for a birthday on the test's day.
QString birthdayToday(const QString &name, int age)
{
    return QStringLiteral("C'est l'anniversaire de %1 pour ses %2 ans").arg(name).arg(age);
}

// The exact line expected for an appointment that many days ahead.
QString appointmentIn(int days, const QString &text)
{
    return QStringLiteral("Plus que %1 jours pour : %2").arg(days).arg(text);
}
} // namespace

// Builds each hostile file in memory, writes it to a temporary directory and reads it back through
// readDataFile. It then checks both the loader (LoadEditorTables) and the reminder pass
// (ScanReminders) against the expectations of each row. Separate tests hold the read step to
// regular files and to a byte limit, with a thread and a timeout so that a blocking open fails the
// test instead of hanging it.
class TestHostile : public QObject
{
    Q_OBJECT

private slots:
    void bothReadersHold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("birthdays"); // entries the loader keeps
        QTest::addColumn<int>("appointments");
        QTest::addColumn<bool>("overflow");        // the file holds more than a table can
        QTest::addColumn<QString>("lastBirthday"); // the loader's last entry, day|month|year|name
        // The three lists are compared with ScanResult's List1, List2 and List3. The rows put the
        // birthday lines of the day in list2 and the appointment lines in list3, and expect
        // nothing in list1.
        QTest::addColumn<QStringList>("list1");
        QTest::addColumn<QStringList>("list2");
        QTest::addColumn<QStringList>("list3");
        // Compared with the settings the pass read. Rows with no usable first value expect 0.
        QTest::addColumn<int>("startupDelay");

        const QStringList none;
        // The 1000th filler record, index 999. A row that overflows keeps exactly this entry last.
        const QString thousandth = QStringLiteral("01|07|1970|Personne numéro 999");

        {
            // About 1.3 million records; the last birthday and the one appointment come last.
            QByteArray births;
            // The 1000-record block is built once and appended until the size first reaches 50
            // MiB, so the file ends slightly past it.
            const QByteArray one = filler(1000, "1970");
            while (births.size() < 50 * 1024 * 1024)
                births += one;
            births += record("12", "03", "1980", "Derni\xe8re");
            // The expected age, 46 (2026 - 1980), and "in 2 days" for 14 March both place the
            // test's day on 12 March 2026.
            QTest::newRow("50 MB file")
                << withSections(births, record("14", "03", "2026", "Fin du fichier")) << 1000 << 1
                << true << thousandth << none << QStringList{birthdayToday("Dernière", 46)}
                << QStringList{appointmentIn(2, "Fin du fichier")} << 5;
        }
        {
            // The 10 MiB name must come back whole in both readers. The appointment whose day is
            // 10 MiB of '1' digits is kept by the loader (2 appointments) but not listed by the
            // pass; only "Demain" is.
            const QByteArray name(10 * 1024 * 1024, 'x');
            const QByteArray digits(10 * 1024 * 1024, '1');
            QTest::newRow("one line of 10 MB, as a name and as a day")
                << withSections(record("12", "03", "2000", name),
                                record(digits, "03", "2026", "Trop long") +
                                    record("13", "03", "2026", "Demain"))
                << 1 << 2 << false << QStringLiteral("12|03|2000|") + QString::fromLatin1(name)
                << none << QStringList{birthdayToday(QString::fromLatin1(name), 26)}
                << QStringList{appointmentIn(1, "Demain")} << 5;
        }
        // 99,999 filler records plus one makes 100,000 per table. The loader stops at 1000, while
        // the pass still reaches and lists the last record of each section.
        QTest::newRow("100 000 records in each table, the last ones listed")
            << withSections(filler(99999, "1970") + record("12", "03", "1980", "Derni\xe8re"),
                            filler(99999, "2026") + record("13", "03", "2026", "Dernier RDV"))
            << 1000 << 1000 << true << thousandth << none
            << QStringList{birthdayToday("Dernière", 46)}
            << QStringList{appointmentIn(1, "Dernier RDV")} << 5;
        {
            // All three records are kept by the loader. Only the one with a plain day of 12 is
            // listed, and the NUL inside its name survives as QChar(0) in both readers.
            const QByteArray nul(1, '\0');
            QTest::newRow("NUL bytes")
                << withSections(record(nul + nul, "03", "1990", "Z\xe9ro") +
                                    record("1" + nul, "03", "1990", "Nul") +
                                    record("12", "03", "1990", "A" + nul + "B"),
                                {})
                << 3 << 0 << false << QStringLiteral("12|03|1990|A") + QChar(0) + u'B' << none
                << QStringList{birthdayToday(QStringLiteral("A") + QChar(0) + u'B', 36)} << none
                << 5;
        }
        // Every line end is a lone CR, and the 7 expected as the delay shows the configuration
        // section was still read.
        QTest::newRow("lone CR line ends")
            << QByteArray("Kelbodates\r\r[Configuration]\r 7 \r 1 \r 1 \r\r[Date Anniversaire]\r" +
                          record("12", "03", "1990", "Marie", "\r") + "\r\r\r\r\r[Date RDV]\r" +
                          record("13", "03", "2026", "Dentiste", "\r"))
            << 1 << 1 << false << QStringLiteral("12|03|1990|Marie") << none
            << QStringList{birthdayToday("Marie", 36)} << QStringList{appointmentIn(1, "Dentiste")}
            << 7;
        // The last field, "Dentiste", has no line end after it and must still be read and listed.
        QTest::newRow("no final line end")
            << QByteArray(Settings551 + "[Date Anniversaire]\r\n" +
                          record("12", "03", "1990", "Marie") + Gap + "[Date RDV]\r\n" +
                          "13\r\n03\r\n2026\r\nDentiste")
            << 1 << 1 << false << QStringLiteral("12|03|1990|Marie") << none
            << QStringList{birthdayToday("Marie", 36)} << QStringList{appointmentIn(1, "Dentiste")}
            << 5;
        // Its one byte beyond ASCII, last in the file, is no UTF-8; read as UTF-8 it was lost.
        QTest::newRow("windows-1252 letter as the very last byte")
            << fixture(QStringLiteral("accent-at-the-end.ini")) << 1 << 0 << false
            << QStringLiteral("12|03|1990|Zoé") << none << QStringList{birthdayToday("Zoé", 36)}
            << none << 5;
        // There is neither header nor configuration here, hence a delay of 0. After the byte order
        // mark the name bytes are UTF-8, and "Zoé" is expected back decoded as such.
        QTest::newRow("UTF-8 byte order mark before a marker")
            << QByteArray("\xef\xbb\xbf[Date Anniversaire]\r\n" +
                          record("12", "03", "1990", "Zo\xc3\xa9") + Gap)
            << 1 << 0 << false << QStringLiteral("12|03|1990|Zoé") << none
            << QStringList{birthdayToday("Zoé", 36)} << none << 0;
        // LF and CRLF alternate, even within one record. The expected delay of 9 and both listings
        // show every line was split.
        QTest::newRow("mixed LF and CRLF")
            << QByteArray("Kelbodates\n\r\n[Configuration]\n 9 \r\n 1 \n 1 \r\n\n"
                          "[Date Anniversaire]\r\n12\n03\r\n1990\nMarie\r\n\n\r\n\n\r\n\n"
                          "[Date RDV]\n13\r\n03\n2026\r\nDentiste\n")
            << 1 << 1 << false << QStringLiteral("12|03|1990|Marie") << none
            << QStringList{birthdayToday("Marie", 36)} << QStringList{appointmentIn(1, "Dentiste")}
            << 9;
        // The second configuration gives 3, yet the delay stays 5, so the first section's value
        // holds. Both copies of each table are read: the loader keeps 2 of each, with "Deux" last,
        // and the pass lists both, aged 36 and 35.
        QTest::newRow("sections repeated")
            << QByteArray(withSections(record("12", "03", "1990", "Un"),
                                       record("13", "03", "2026", "Premier")) +
                          "[Configuration]\r\n 3 \r\n 1 \r\n 1 \r\n\r\n" +
                          withSections(record("12", "03", "1991", "Deux"),
                                       record("14", "03", "2026", "Second")))
            << 2 << 2 << false << QStringLiteral("12|03|1991|Deux") << none
            << QStringList{birthdayToday("Un", 36), birthdayToday("Deux", 35)}
            << QStringList{appointmentIn(1, "Premier"), appointmentIn(2, "Second")} << 5;
        // The section ends after one value. The delay is still taken from it, and the following
        // birthday marker is still recognised.
        QTest::newRow("[Configuration] with one value before a marker")
            << QByteArray("Kelbodates\r\n\r\n[Configuration]\r\n 8 \r\n[Date Anniversaire]\r\n" +
                          record("12", "03", "1990", "Marie") + Gap)
            << 1 << 0 << false << QStringLiteral("12|03|1990|Marie") << none
            << QStringList{birthdayToday("Marie", 36)} << none << 8;
        // The configuration comes last and ends without a line end. Its first value, 4, is still
        // taken.
        QTest::newRow("[Configuration] with two values at the end of the file")
            << QByteArray("[Date Anniversaire]\r\n" + record("12", "03", "1990", "Marie") + Gap +
                          "[Configuration]\r\n 4 \r\n 1 ")
            << 1 << 0 << false << QStringLiteral("12|03|1990|Marie") << none
            << QStringList{birthdayToday("Marie", 36)} << none << 4;
        // "-5" leads to a delay of 0. The loader keeps all six records. Of these the pass lists
        // only "Avant", aged 2026 + 1990 = 4016, and "Lointain", whose day "012" counts as 12,
        // while a 25-digit day does not.
        QTest::newRow("negative and enormous numbers")
            << QByteArray("[Configuration]\r\n-5 \r\n 99999999999999999999 \r\n 1 \r\n\r\n"
                          "[Date Anniversaire]\r\n" +
                          record("-12", "03", "1990", "Jour n\xe9gatif") +
                          record("12", "-3", "1990", "Mois n\xe9gatif") +
                          record("0000000000000000000000012", "03", "1990", "Jour trop long") +
                          record("12", "03", "99999999999999999999", "Ann\xe9\x65 trop longue") +
                          record("12", "03", "-1990", "Avant") +
                          record("012", "03", "999999999999999999", "Lointain") + Gap)
            << 6 << 0 << false << QStringLiteral("12|03|999999999999999999|Lointain")
            << none
            // A year after today's is no year of birth: no age told.
            << QStringList{QStringLiteral("C'est l'anniversaire de Avant pour ses 4016 ans"),
                           QStringLiteral("C'est l'anniversaire Lointain aujourd'hui !")}
            << none << 0;
    }

    // Runs one row through both readers. The loader and the pass each start from the same bytes
    // that readDataFile returned.
    void bothReadersHold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, birthdays);
        QFETCH(int, appointments);
        QFETCH(bool, overflow);
        QFETCH(QString, lastBirthday);
        QFETCH(QStringList, list1);
        QFETCH(QStringList, list2);
        QFETCH(QStringList, list3);
        QFETCH(int, startupDelay);

        // Through the real read path, from a file on disk.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
        }
        const Outcome<QByteArray> read = readDataFile(path);
        QVERIFY2(read.ok, qPrintable(read.error));
        // The read step must return every byte unchanged, including NULs, byte order mark and line
        // ends.
        QCOMPARE(read.value.size(), bytes.size());

        const EditorTables loaded = LoadEditorTables(read.value);
        QCOMPARE(loaded.BirthdayTable.count(), birthdays);
        QCOMPARE(loaded.AppointmentTable.count(), appointments);
        // saveRefused() is expected true exactly when the file held more entries than a table
        // keeps.
        QCOMPARE(loaded.saveRefused(), overflow);
        if (birthdays > 0) {
            // Entries are numbered from 1, so at(count) is the last one kept, as
            // overflowKeepsTheFirstEntries also shows with at(1) and at(1000).
            const QString last = describe(loaded.BirthdayTable.at(birthdays));
            // The message is cut to 200 characters because the name in one row is 10 MiB.
            QVERIFY2(last == lastBirthday, qPrintable(last.left(200)));
        }

        // Today and the default Settings() are used here, so the expected ages and day counts
        // follow from that day.
        const ScanResult result = ScanReminders(read.value, Today, Settings());
        QCOMPARE(result.List1, list1);
        QVERIFY2(result.List2 == list2, qPrintable(result.List2.join(u'\n').left(500)));
        QCOMPARE(result.List3, list3);
        // With no appointment line, the tray tip is the fixed text "Aucun RDV"; otherwise it is
        // the last appointment line.
        QCOMPARE(result.TrayTip, list3.isEmpty() ? QStringLiteral("Aucun RDV") : list3.last());
        QCOMPARE(result.settings.startupDelaySeconds(), startupDelay);
    }

    // The first thousand entries are kept, in file order, and the loader goes on to the next
    // section after a table that overflowed.
    void overflowKeepsTheFirstEntries()
    {
        // 1500 birthdays, 500 past the capacity, are followed by a normal appointment section.
        const QByteArray bytes =
            withSections(filler(1500, "1970"), record("13", "03", "2026", "Apr\xe8s"));
        const EditorTables loaded = LoadEditorTables(bytes);
        QVERIFY(loaded.saveRefused());
        QCOMPARE(loaded.BirthdayTable.count(), EntryTable::Capacity);
        QCOMPARE(describe(loaded.BirthdayTable.at(1)),
                 QStringLiteral("01|07|1970|Personne numéro 0"));
        QCOMPARE(describe(loaded.BirthdayTable.at(1000)),
                 QStringLiteral("01|07|1970|Personne numéro 999"));
        // The appointment section after the overflowing table is still read in full.
        QCOMPARE(loaded.AppointmentTable.count(), 1);
        QCOMPARE(loaded.AppointmentTable.at(1).name.toText(), QStringLiteral("Après"));
    }

    // Only regular files are read, symbolic links followed: a FIFO must not block, a device must
    // not be read until memory runs out, and the size limit counts what is read, not what the
    // file system says (files under /proc say 0).
    void onlyRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        // The byte limit passed to readDataFile.
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("reason"); // empty: read

        // 64 MiB, far above anything these files hold.
        const qint64 usual = 64 * 1024 * 1024;
        const QString special = QStringLiteral("ce n'est pas un fichier ordinaire");
        QTest::newRow("FIFO") << "fifo" << usual << special;
        // Links to devices are expected to be refused as special files, so the type checked is
        // that of the link's target.
        QTest::newRow("symbolic link to /dev/zero") << "/dev/zero" << usual << special;
        QTest::newRow("symbolic link to /dev/urandom") << "/dev/urandom" << usual << special;
        QTest::newRow("symbolic link to /dev/null") << "/dev/null" << usual << special;
        QTest::newRow("folder") << "folder" << usual
                                << QStringLiteral("c'est un dossier, pas un fichier");
        QTest::newRow("symbolic link to a folder")
            << "/tmp" << usual << QStringLiteral("c'est un dossier, pas un fichier");
        // The file reports size 0 but holds more than 100 bytes, so only counting the bytes
        // actually read can catch it.
        QTest::newRow("file of size 0 that holds more than the limit")
            << "/proc/self/status" << qint64(100) << QStringLiteral("fichier trop grand");
        QTest::newRow("file of size 0 that holds less") << "/proc/self/status" << usual << "";
        QTest::newRow("symbolic link to a regular file") << "link" << usual << "";
        QTest::newRow("missing") << "missing" << usual
                                 << QStringLiteral("fichier ou dossier introuvable");
    }

    void onlyRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, limit);
        QFETCH(QString, reason);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        // mkfifo takes the path in the file system's byte encoding.
        const QByteArray name = QFile::encodeName(path);
        if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0600), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("link")) {
            const QString target = dir.filePath(QStringLiteral("vrai.ini"));
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fixture(QStringLiteral("example.ini")));
            file.close();
            QVERIFY(QFile::link(target, path));
        } else if (kind != QLatin1String("missing")) {
            QVERIFY(QFile::link(kind, path));
        }

        // Reading on its own thread lets a blocked open or read be detected by the timeout, 10
        // seconds, instead of stalling the test.
        auto reading = std::async(std::launch::async, [&] { return readDataFile(path, limit); });
        if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            // Frees the blocked reader so that the test can end.
            QFile writer(path);
            // The future from std::async waits for its thread when destroyed. writer is destroyed
            // first, closing the FIFO so the reader sees the end of the file, and only then does
            // the future wait.
            writer.open(QIODevice::WriteOnly);
            QFAIL("reading blocked");
        }
        const Outcome<QByteArray> read = reading.get();
        if (reason.isEmpty()) {
            QVERIFY2(read.ok, qPrintable(read.error));
            QVERIFY(!read.value.isEmpty());
            // A file the size of the limit may still be read in full; only more is refused.
            QVERIFY(read.value.size() <= limit);
        } else {
            QVERIFY(!read.ok);
            QVERIFY(read.value.isEmpty());
            QCOMPARE(read.error, reason);
        }
    }

    // Past the read limit the file is refused with a reason, and none of it is kept.
    void fileBeyondTheReadLimitIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 1 MiB plus one byte, one byte past the limit given below.
        QVERIFY(file.resize(1024 * 1024 + 1)); // sparse: nothing is written
        file.close();
        const Outcome<QByteArray> read = readDataFile(path, 1024 * 1024);
        QVERIFY(!read.ok);
        QVERIFY(read.value.isEmpty());
        QVERIFY(!read.error.isEmpty());
    }
};

// The tests run under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
