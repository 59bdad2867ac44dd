// SPDX-License-Identifier: GPL-3.0-or-later
// Saving when the disk says no: a write that fails partway (a file size limit makes the kernel
// refuse the bytes past it with EFBIG, which holds even for root), a folder that cannot be made
// because a file stands in its place, and a data file path that is a folder. Each time the save
// reports the failure with a reason, and the folder is left exactly as it was: the old file byte
// for byte, no temporary or partial file beside it.
#include "data/datafile.h"
#include "data/editortables.h"
#include "files/privatefile.h"
#include "testsupport.h"

#include <csignal>
#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <sys/resource.h>

namespace
{
enum class Setup {
    OldFile,         // the data file exists
    NoFile,          // the folder exists, the data file does not
    FileAsFolder,    // a regular file stands where Kelbo's folder should be
    FolderAsDataFile // the data file's path is a folder
};

// Every file and folder under root, with the bytes of each file.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        const QString name = QDir(root).relativeFilePath(path);
        if (it.fileInfo().isDir())
            files.insert(name + u'/', QByteArray());
        else
            files.insert(name, file.open(QIODevice::ReadOnly) ? file.readAll() : "unreadable");
    }
    return files;
}

constexpr qint64 NoLimit = -1;

// With a full table the file is written in several pieces; with one entry, in one piece that
// stays in memory until the file is closed.
EntryTable numberedEntries(int count)
{
    EntryTable t;
    for (int i = 1; i <= count; ++i)
        t.append(entry("15", "03", "1970", QStringLiteral("Entrée numéro %1").arg(i)));
    return t;
}
} // namespace

Q_DECLARE_METATYPE(Setup)

class TestSaveFailure : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Past the size limit the kernel sends SIGXFSZ, which would end the test; ignored, the
        // write fails with EFBIG instead.
        std::signal(SIGXFSZ, SIG_IGN);
    }

    void failedSaveLosesNothing_data()
    {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<qint64>("sizeLimit");
        QTest::addColumn<int>("entries");
        QTest::addColumn<QString>("reason"); // in French, the end of the message

        const QString tooLarge = QStringLiteral("fichier trop grand");
        QTest::newRow("write fails partway, old file kept")
            << Setup::OldFile << qint64(10000) << 1000 << tooLarge;
        QTest::newRow("write fails at the first byte, old file kept")
            << Setup::OldFile << qint64(0) << 1000 << tooLarge;
        QTest::newRow("small file cut when it is closed, old file kept")
            << Setup::OldFile << qint64(64) << 1 << tooLarge;
        QTest::newRow("write fails partway, no old file")
            << Setup::NoFile << qint64(10000) << 1000 << tooLarge;
        QTest::newRow("folder cannot be made, a file in its place")
            << Setup::FileAsFolder << NoLimit << 1000
            << QStringLiteral("un élément du chemin n'est pas un dossier");
        QTest::newRow("data file path is a folder")
            << Setup::FolderAsDataFile << NoLimit << 1000
            << QStringLiteral("c'est un dossier, pas un fichier");
    }

    void failedSaveLosesNothing()
    {
        QFETCH(Setup, setup);
        QFETCH(qint64, sizeLimit);
        QFETCH(int, entries);
        QFETCH(QString, reason);

        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString folder = root.filePath(QStringLiteral("kelbo"));
        const QString path = folder + QStringLiteral("/Kelbconf.ini");
        const auto write = [](const QString &file, const QByteArray &bytes) {
            QFile f(file);
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        switch (setup) {
        case Setup::OldFile:
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(write(path, fixture(QStringLiteral("example.ini"))));
            break;
        case Setup::NoFile:
            QVERIFY(QDir().mkpath(folder));
            break;
        case Setup::FileAsFolder:
            QVERIFY(write(folder, "ne pas toucher"));
            break;
        case Setup::FolderAsDataFile:
            QVERIFY(QDir().mkpath(path));
            QVERIFY(write(path + QStringLiteral("/dedans.txt"), "ne pas toucher"));
            break;
        }
        const QMap<QString, QByteArray> before = snapshot(root.path());

        const EntryTable birthdays = numberedEntries(entries);
        Outcome<> result;
        if (sizeLimit == NoLimit) {
            result = SaveDataFile(path, Settings::defaults(), birthdays, birthdays);
        } else {
            const FileSizeLimit limit{rlim_t(sizeLimit)};
            QVERIFY(limit.ok());
            result = SaveDataFile(path, Settings::defaults(), birthdays, birthdays);
        }

        QVERIFY(!result.ok);
        qInfo("reason given: %s", qPrintable(result.error));
        // A reason, not the empty default of a device that recorded no error.
        QVERIFY(!result.error.trimmed().isEmpty());
        QVERIFY(result.error != QFile().errorString());
        QVERIFY2(result.error.endsWith(reason), qPrintable(result.error));
        const QMap<QString, QByteArray> after = snapshot(root.path());
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
    }

    // System errors the disk gives at each step of a save or a read, injected with strace into a
    // small program that saves or reads: the reason is given in French and the old file is kept
    // byte for byte, with nothing left beside it.
    void injectedErrors_data()
    {
        QTest::addColumn<QString>("mode"); // save or read
        QTest::addColumn<bool>("folderExists");
        QTest::addColumn<QStringList>("strace"); // FOLDER and FILE stand for the paths
        QTest::addColumn<QString>("reason");

        const auto inject = [](const QString &calls, const QString &error, const QString &path = {},
                               const QString &when = {}) {
            QStringList args{QStringLiteral("-e"), QStringLiteral("trace=") + calls,
                             QStringLiteral("-e"),
                             QStringLiteral("inject=%1:error=%2%3").arg(calls, error, when)};
            if (!path.isEmpty())
                args << QStringLiteral("-P") << path;
            return args;
        };
        const QString io = QStringLiteral("erreur d'entrée/sortie");
        const QString readOnly = QStringLiteral("système de fichiers en lecture seule");
        const QString renames = QStringLiteral("rename,renameat,renameat2");
        const QString access = QStringLiteral("access,faccessat,faccessat2");
        const QString first = QStringLiteral(":when=1");

        QTest::newRow("the sync fails")
            << "save" << true << inject(QStringLiteral("fdatasync"), "EIO") << io;
        QTest::newRow("the disk is full")
            << "save" << true << inject(QStringLiteral("write"), "ENOSPC", {}, first)
            << QStringLiteral("plus de place sur le disque");
        QTest::newRow("the quota is exceeded")
            << "save" << true << inject(QStringLiteral("write"), "EDQUOT", {}, first)
            << QStringLiteral("quota de disque dépassé");
        QTest::newRow("the new file cannot take the old one's place")
            << "save" << true << inject(renames, "EIO") << io;
        QTest::newRow("read-only file system, the file")
            << "save" << true << inject(access, "EROFS", "FILE") << readOnly;
        QTest::newRow("read-only file system, the folder")
            << "save" << false << inject(QStringLiteral("mkdir"), "EROFS", "FOLDER") << readOnly;
        QTest::newRow("the folder cannot be made")
            << "save" << false << inject(QStringLiteral("mkdir"), "EACCES", "FOLDER")
            << QStringLiteral("permission refusée");
        QTest::newRow("the file cannot be opened")
            << "read" << true << inject(QStringLiteral("open,openat"), "EACCES", "FILE")
            << QStringLiteral("permission refusée");
        QTest::newRow("the disk fails while reading")
            << "read" << true << inject(QStringLiteral("read"), "EIO", "FILE") << io;
    }

    void injectedErrors()
    {
        QFETCH(QString, mode);
        QFETCH(bool, folderExists);
        QFETCH(QStringList, strace);
        QFETCH(QString, reason);

        QProcess probe;
        probe.start(QStringLiteral("strace"),
                    {QStringLiteral("-qq"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                     QStringLiteral("true")});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0)
            QSKIP("strace cannot trace here (not installed, or tracing is not allowed)");

#if defined(__SANITIZE_ADDRESS__)
        // The sanitizers' runtime makes system calls of its own, so "the first write" is not
        // the data file's there; the normal build runs these rows.
        if (strace.join(u' ').contains(QStringLiteral(":when=")))
            QSKIP("counted injections do not hold in a sanitizer build");
#endif
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("kelbo"));
        const QString path = folder + QStringLiteral("/Kelbconf.ini");
        if (folderExists) {
            QVERIFY(QDir().mkpath(folder));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fixture(QStringLiteral("example.ini")));
        }
        const QMap<QString, QByteArray> before = snapshot(root.path());

        for (QString &arg : strace) {
            if (arg == QLatin1String("FOLDER"))
                arg = folder;
            else if (arg == QLatin1String("FILE"))
                arg = path;
        }
        QProcess tool;
        // LeakSanitizer stops the process with ptrace to look for leaks, which a traced process
        // cannot allow: in a sanitizer build it would end the tool before its answer is out.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("strace"),
                   QStringList{QStringLiteral("-qq"), QStringLiteral("-f"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null")} +
                       strace + QStringList{QStringLiteral(KELBO_SAVETOOL), mode, path});
        QVERIFY(tool.waitForFinished(30000));
        const QString error = QString::fromUtf8(tool.readAllStandardOutput());
        QCOMPARE(tool.exitCode(), 1);
        QVERIFY2(error.endsWith(reason), qPrintable(error));

        const QMap<QString, QByteArray> after = snapshot(root.path());
        QCOMPARE(after.keys(), before.keys());
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QCOMPARE(after.value(it.key()), it.value());
    }

    // The same saves succeed once nothing stands in the way, so the failures above come from the
    // obstacle and not from the tables.
    void saveSucceedsWithoutTheObstacle()
    {
        QTemporaryDir root;
        const QString path = root.filePath(QStringLiteral("kelbo/Kelbconf.ini"));
        const EntryTable birthdays = numberedEntries(EntryTable::Capacity);
        const Outcome<> result = SaveDataFile(path, Settings::defaults(), birthdays, birthdays);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(QFileInfo(path).size() > 10000);
        COMPARE_TABLES(LoadEditorTables(readDataFile(path).value).BirthdayTable, birthdays);
    }
};

QTEST_GUILESS_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
