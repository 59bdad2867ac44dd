// SPDX-License-Identifier: GPL-3.0-or-later
// Several writers, one data file: imports run at once, an import that meets a save under way, a
// writer that holds the lock too long, a file another program changes under a change, and what
// saves killed before their rename leave behind. Every entry of every writer must reach the file.
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/privatefile.h"
#include "data/writerlock.h"
#include "kelborun.h"
#include "testsupport.h"

#include <memory>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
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
        const SaveResult saved =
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
        const SaveResult result =
            updateDataFile(dataFile(), [&](const std::optional<QByteArray> &current) {
                seen.append(current.value_or("(none)"));
                if (seen.size() == 1)
                    writeFile(dataFile(), edited);
                EditorTables tables = LoadEditorTables(current.value_or(QByteArray()));
                tables.BirthdayTable.append(entry("05", "05", "1985", QStringLiteral("Ajouté")));
                const SaveContents contents = prepareForSaving(
                    Settings::defaults(), tables.BirthdayTable, tables.AppointmentTable);
                return DataFileChange{DataFileChange::Kind::Write, dataFileBytes(contents), {}};
            });
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen.last(), edited);
        QCOMPARE(birthdayNames(readAll(dataFile())),
                 QStringList({"Écrit par un éditeur", "Ajouté"}));
    }

    // What a change refuses or leaves alone is not written.
    void refusedOrEmptyChangesWriteNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("ok");
        QTest::newRow("nothing to write") << int(DataFileChange::Kind::Nothing) << true;
        QTest::newRow("refused") << int(DataFileChange::Kind::Refuse) << false;
    }

    void refusedOrEmptyChangesWriteNothing()
    {
        QFETCH(int, kind);
        QFETCH(bool, ok);
        const QByteArray before = readAll(dataFile());
        const SaveResult result = updateDataFile(dataFile(), [&](const auto &) {
            return DataFileChange{DataFileChange::Kind(kind), "ne pas écrire",
                                  QStringLiteral("refusé")};
        });
        QCOMPARE(result.ok, ok);
        QCOMPARE(result.error, ok ? QString() : QStringLiteral("refusé"));
        QCOMPARE(readAll(dataFile()), before);
    }

    // The new files of saves killed before their rename ("Kelbconf.ini.AbC123") go once they are
    // a minute old; a save under way, other files and links are left alone.
    void leftoverCopiesAreRemoved_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("ageSeconds");
        QTest::addColumn<bool>("link");
        QTest::addColumn<bool>("removed");
        QTest::newRow("left by a killed save") << "Kelbconf.ini.aB3xY9" << 120 << false << true;
        QTest::newRow("the name in other letters") << "KELBCONF.INI.aB3xY9" << 120 << false << true;
        QTest::newRow("a save under way") << "Kelbconf.ini.aB3xY9" << 5 << false << false;
        QTest::newRow("the user's own copy") << "Kelbconf.ini.bak" << 120 << false << false;
        QTest::newRow("seven letters") << "Kelbconf.ini.aB3xY9z" << 120 << false << false;
        QTest::newRow("a link") << "Kelbconf.ini.aB3xY9" << 120 << true << false;
        QTest::newRow("the writers' lock") << "Kelbconf.ini.lock" << 120 << false << false;
    }

    void leftoverCopiesAreRemoved()
    {
        QFETCH(QString, name);
        QFETCH(int, ageSeconds);
        QFETCH(bool, link);
        QFETCH(bool, removed);
        const QString path = QFileInfo(dataFile()).absolutePath() + u'/' + name;
        if (link) {
            const QString target = m_config.filePath(QStringLiteral("ailleurs.txt"));
            writeFile(target, "à garder");
            QVERIFY(QFile::link(target, path));
        } else {
            writeFile(path, "copie");
            QVERIFY(age(path, ageSeconds));
        }
        const QByteArray data = readAll(dataFile());
        removeLeftoverCopies(dataFile());
        QCOMPARE(!QFileInfo(path).isSymLink() && !QFileInfo::exists(path), removed);
        QCOMPARE(readAll(dataFile()), data);
    }

private:
    static QByteArray dataFile_(const QStringList &birthdays, const QStringList &appointments)
    {
        return ::dataFile(birthdays, appointments);
    }
};

QTEST_GUILESS_MAIN(TestWriters)
#include "tst_writers.moc"
