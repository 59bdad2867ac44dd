// SPDX-License-Identifier: GPL-3.0-or-later
// Several writers, one data file: imports run at once, an import that meets a save under way, a
// writer that holds the lock too long, a file another program changes under a change, and what
// saves killed before their rename leave behind. Every entry of every writer must reach the file.
#include "data/datafile.h"
#include "data/datastore.h"
#include "data/editortables.h"
#include "files/privatefile.h"
#include "files/writerlock.h"
#include "kelborun.h"
#include "testsupport.h"

#include <memory>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace
{
QByteArray oneCard(const QString &name, int day)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:%1\r\nBDAY:1980-05-%2\r\nEND:VCARD\r\n")
        .arg(name)
        .arg(day, 2, 10, QLatin1Char('0'))
        .toUtf8();
}

QStringList birthdayNames(const QByteArray &bytes)
{
    const EditorTables tables = LoadEditorTables(bytes);
    QStringList names;
    for (int i = 1; i <= tables.BirthdayTable.count(); ++i)
        names.append(tables.BirthdayTable.at(i).name.toText());
    return names;
}

// Sets a file's times that many seconds back.
bool age(const QString &path, int seconds)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    const utimbuf times{info.st_atime - seconds, info.st_mtime - seconds};
    return ::utime(QFile::encodeName(path).constData(), &times) == 0;
}
} // namespace

class TestWriters : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_config;

    QString dataFile() const { return m_config.filePath(QStringLiteral("kelbo/Kelbconf.ini")); }

    // A contacts file of one card, made in the test's folder.
    QString contacts(const QString &name, int day)
    {
        const QString path = m_config.filePath(name + QStringLiteral(".vcf"));
        writeFile(path, oneCard(name, day));
        return path;
    }

private slots:
    void init()
    {
        QVERIFY(m_config.isValid());
        QDir(m_config.path()).removeRecursively();
        QVERIFY(QDir().mkpath(m_config.filePath(QStringLiteral("kelbo"))));
        writeFile(dataFile(), fixture(QStringLiteral("example.ini")));
    }

    // Eight imports of different cards started at once: each adds to what the file holds when
    // it writes, so every name is there, beside what was there before.
    void parallelImportsKeepEveryEntry()
    {
        constexpr int Imports = 8;
        QList<QProcess *> running;
        QStringList names;
        for (int i = 1; i <= Imports; ++i) {
            names.append(QStringLiteral("Personne %1").arg(i));
            running.append(startKelbo(m_config.path(),
                                      {QStringLiteral("--import"), contacts(names.last(), i)}));
        }
        for (QProcess *process : running) {
            const KelboRun run = finishKelbo(process);
            QCOMPARE(run.status, 0);
            QCOMPARE(run.out, QStringLiteral("1 anniversaire ajouté\n"));
            QCOMPARE(run.err, QString());
        }
        const QStringList written = birthdayNames(readAll(dataFile()));
        QCOMPARE(written.size(), Imports + 1);
        QVERIFY(written.contains(QStringLiteral("Marie")));
        for (const QString &name : names)
            QVERIFY2(written.contains(name), qPrintable(name));
    }

    // An import started while another writer holds the lock (the configuration window between
    // its comparison and its rename) waits, then adds its card to what that writer saved.
    void importWaitsForTheWriterBeforeIt()
    {
        auto lock = std::make_unique<WriterLock>(dataFile());
        QVERIFY2(lock->held(), qPrintable(lock->error()));
        QProcess *import = startKelbo(
            m_config.path(), {QStringLiteral("--import"), contacts(QStringLiteral("Zoé"), 3)});
        QVERIFY(import->waitForStarted());
        // The window's save, done while the import waits.
        const EditorTables before = LoadEditorTables(readAll(dataFile()));
        EntryTable birthdays = before.BirthdayTable;
        birthdays.append(entry("02", "01", "1990", QStringLiteral("Saisi dans la fenêtre")));
        const Outcome<> saved =
            SaveDataFile(dataFile(), Settings::defaults(), birthdays, before.AppointmentTable);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        lock.reset();

        const KelboRun run = finishKelbo(import);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, QStringLiteral("1 anniversaire ajouté\n"));
        QCOMPARE(birthdayNames(readAll(dataFile())),
                 QStringList({"Marie", "Saisi dans la fenêtre", "Zoé"}));
    }

    // A writer that keeps the lock past the wait: the import says so in French and writes
    // nothing.
    void importGivesUpOnALockHeldTooLong()
    {
        const QByteArray before = readAll(dataFile());
        const WriterLock lock(dataFile());
        QVERIFY(lock.held());
        const KelboRun run =
            runKelbo(m_config.path(), {QStringLiteral("--import"), contacts("Zoé", 3)});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.out, QString());
        QVERIFY2(run.err.contains(QStringLiteral("un autre programme Kelbo enregistre le fichier "
                                                 "de données depuis plus de 5 secondes")),
                 qPrintable(run.err));
        QCOMPARE(readAll(dataFile()), before);
    }

    // A program that knows nothing of the lock (an editor, a sync tool) writes the file between
    // a change's read and its write: the change is made again on what that program wrote.
    void aFileChangedUnderAChangeIsReadAgain()
    {
        const QByteArray edited = dataFile_({"01|01|1950|Écrit par un éditeur"}, {});
        QList<QByteArray> seen;
        DataStore store(dataFile());
        const WriteOutcome result = store.update([&](const TablesReading &current) {
            seen.append(current.file.now().value_or("(none)"));
            if (seen.size() == 1)
                writeFile(dataFile(), edited);
            EditorTables tables = current.tables;
            tables.BirthdayTable.append(entry("05", "05", "1985", QStringLiteral("Ajouté")));
            const SaveContents contents = prepareForSaving(
                Settings::defaults(), tables.BirthdayTable, tables.AppointmentTable);
            return DataFileChange{DataFileChange::Kind::Write, dataFileBytes(contents), {}};
        });
        QVERIFY2(result.ok(), qPrintable(result.error));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last(), edited);
        QCOMPARE(birthdayNames(readAll(dataFile())),
                 QStringList({"Écrit par un éditeur", "Ajouté"}));
    }

    // What a change refuses or leaves alone is not written.
    void refusedOrEmptyChangesWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("outcome");
        QTest::newRow("nothing to write")
            << int(DataFileChange::Kind::Nothing) << int(WriteOutcome::Kind::Nothing);
        QTest::newRow("refused") << int(DataFileChange::Kind::Refuse)
                                 << int(WriteOutcome::Kind::Refused);
    }

    void refusedOrEmptyChangesWriteNothing()
    {
        QFETCH(int, kind);
        QFETCH(int, outcome);
        const QByteArray before = readAll(dataFile());
        DataStore store(dataFile());
        const WriteOutcome result = store.update([&](const TablesReading &) {
            return DataFileChange{DataFileChange::Kind(kind), "ne pas écrire",
                                  QStringLiteral("refusé")};
        });
        QCOMPARE(int(result.kind), outcome);
        QCOMPARE(result.error, result.ok() ? QString() : QStringLiteral("refusé"));
        QCOMPARE(readAll(dataFile()), before);
    }

    // The new files of writes killed before their rename go once they are a minute old, from the
    // folder the write really happened in (that of a linked data file's target): only names
    // Kelbo itself makes (".Kelbconf.ini.kelbo-<16 hexadecimal digits>.tmp"). The user's own
    // copies, whatever they look like, a write under way, links and files of other names stay.
    // Every row has the user's backups beside the file, which must all survive.
    void leftoverCopiesAreRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<QString>("kind"); // "file", "link" or "hard link"
        QTest::addColumn<bool>("linkedDataFile");
        QTest::addColumn<bool>("removed");
        const QString ours = QStringLiteral(".Kelbconf.ini.kelbo-0123456789abcdef.tmp");
        QTest::newRow("left by a killed write") << ours << 120 << "file" << false << true;
        QTest::newRow("a write under way") << ours << 5 << "file" << false << false;
        QTest::newRow("beside a linked file's target") << ours << 120 << "file" << true << true;
        QTest::newRow("a link") << ours << 120 << "link" << false << false;
        QTest::newRow("a second name of a file") << ours << 120 << "hard link" << false << false;
        QTest::newRow("six letters or digits, as older saves named theirs")
            << "Kelbconf.ini.aB3xY9" << 120 << "file" << false << false;
        QTest::newRow("a name like ours, letters past f")
            << ".Kelbconf.ini.kelbo-0123456789abcdeg.tmp" << 120 << "file" << false << false;
        QTest::newRow("a name like ours, one digit short")
            << ".Kelbconf.ini.kelbo-0123456789abcde.tmp" << 120 << "file" << false << false;
        QTest::newRow("the copy of another file")
            << ".Kelbconf.ini.old.kelbo-0123456789abcdef.tmp" << 120 << "file" << false << false;
        QTest::newRow("the writers' lock")
            << "Kelbconf.ini.lock" << 120 << "file" << false << false;
    }

    void leftoverCopiesAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(QString, kind);
        QFETCH(bool, linkedDataFile);
        QFETCH(bool, removed);
        const QString folder = QFileInfo(dataFile()).absolutePath();
        // A data file that is a link into a synced folder: its writes happen there.
        const QString synced = m_config.filePath(QStringLiteral("Synchro"));
        if (linkedDataFile) {
            QVERIFY(QDir().mkpath(synced));
            QVERIFY(QFile::rename(dataFile(), synced + QStringLiteral("/Kelbconf.ini")));
            QVERIFY(QFile::link(synced + QStringLiteral("/Kelbconf.ini"), dataFile()));
        }
        const QString written = linkedDataFile ? synced : folder;
        const QStringList backups{"Kelbconf.ini.backup", "Kelbconf.ini.ancien",
                                  "Kelbconf.ini.241231", "Kelbconf.ini.sauve1"};
        for (const QString &place : {folder, written}) {
            for (const QString &backup : backups) {
                writeFile(place + u'/' + backup, "sauvegarde de l'utilisateur");
                QVERIFY(age(place + u'/' + backup, 3600));
            }
        }
        const QString path = written + u'/' + name;
        // Beside the link itself, a copy of ours is not in the folder written: it stays.
        const QString besideLink = folder + u'/' + name;
        if (kind == QLatin1String("link")) {
            const QString target = m_config.filePath(QStringLiteral("ailleurs.txt"));
            writeFile(target, "à garder");
            QVERIFY(QFile::link(target, path));
        } else {
            writeFile(path, "copie");
            QVERIFY(age(path, ageSeconds));
            if (kind == QLatin1String("hard link"))
                QVERIFY(::link(QFile::encodeName(path).constData(),
                               QFile::encodeName(m_config.filePath(QStringLiteral("autre")))
                                   .constData()) == 0);
            if (linkedDataFile) {
                writeFile(besideLink, "copie");
                QVERIFY(age(besideLink, ageSeconds));
            }
        }
        const QByteArray data = readAll(dataFile());

        DataStore(dataFile()).removeLeftoverCopies();

        QCOMPARE(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path), removed);
        if (linkedDataFile)
            QVERIFY(QFileInfo::exists(besideLink));
        for (const QString &place : {folder, written}) {
            for (const QString &backup : backups)
                QCOMPARE(readAll(place + u'/' + backup), QByteArray("sauvegarde de l'utilisateur"));
        }
        QCOMPARE(readAll(dataFile()), data);
    }

    // An import cleans as the program's start does: the user's backups beside the data file,
    // older than a minute, are all still there after it, and a killed write's copy is gone.
    void anImportKeepsTheUsersBackups()
    {
        const QString folder = QFileInfo(dataFile()).absolutePath();
        const QStringList backups{"Kelbconf.ini.backup", "Kelbconf.ini.ancien",
                                  "Kelbconf.ini.241231", "Kelbconf.ini.sauve1"};
        for (const QString &backup : backups) {
            writeFile(folder + u'/' + backup, "sauvegarde");
            QVERIFY(age(folder + u'/' + backup, 3600));
        }
        const QString leftover =
            folder + QStringLiteral("/.Kelbconf.ini.kelbo-00000000deadbeef.tmp");
        writeFile(leftover, "copie");
        QVERIFY(age(leftover, 3600));

        const KelboRun run =
            runKelbo(m_config.path(), {QStringLiteral("--import"), contacts("Zoé", 3)});
        QCOMPARE(run.err, QString());
        QCOMPARE(run.status, 0);
        for (const QString &backup : backups)
            QVERIFY2(QFileInfo::exists(folder + u'/' + backup), qPrintable(backup));
        QVERIFY(!QFileInfo::exists(leftover));
        QCOMPARE(birthdayNames(readAll(dataFile())), QStringList({"Marie", "Zoé"}));
    }

    // A write leaves nothing beside the file it replaced, through a link too: the new file took
    // the old one's place in the target's folder, and the link is still a link.
    void aWriteThroughALinkReplacesTheTarget()
    {
        const QString synced = m_config.filePath(QStringLiteral("Synchro"));
        QVERIFY(QDir().mkpath(synced));
        QVERIFY(QFile::rename(dataFile(), synced + QStringLiteral("/Kelbconf.ini")));
        QVERIFY(QFile::link(synced + QStringLiteral("/Kelbconf.ini"), dataFile()));

        const KelboRun run =
            runKelbo(m_config.path(), {QStringLiteral("--import"), contacts("Zoé", 3)});
        QCOMPARE(run.status, 0);
        QVERIFY(QFileInfo(dataFile()).isSymLink());
        QCOMPARE(birthdayNames(readAll(synced + QStringLiteral("/Kelbconf.ini"))),
                 QStringList({"Marie", "Zoé"}));
        QCOMPARE(QDir(synced).entryList(QDir::Files | QDir::Hidden), QStringList{"Kelbconf.ini"});
    }

private:
    static QByteArray dataFile_(const QStringList &birthdays, const QStringList &appointments)
    {
        return ::dataFile(birthdays, appointments);
    }
};

QTEST_GUILESS_MAIN(TestWriters)
#include "tst_writers.moc"
