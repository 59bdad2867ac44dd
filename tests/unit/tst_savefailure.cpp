// Saving when the disk says no: a write that fails partway (a file size limit makes the kernel
// refuse the bytes past it with EFBIG, which holds even for root), a folder that cannot be made
// because a file stands in its place, and a data file path that is a folder. Each time the save
// reports the failure with a reason, and the folder is left exactly as it was: the old file byte
// for byte, no temporary or partial file beside it.
#include "data/datafile.h"
#include "testsupport.h"

#include <csignal>
#include <QDir>
#include <QDirIterator>
#include <QMap>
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

// A limit on the size of the files this process writes, lifted again when it goes out of scope.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_saved); }
    bool ok() const { return m_ok; }

private:
    rlimit m_saved{};
    bool m_ok = false;
};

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

        QTest::newRow("write fails partway, old file kept")
            << Setup::OldFile << qint64(10000) << 1000;
        QTest::newRow("write fails at the first byte, old file kept")
            << Setup::OldFile << qint64(0) << 1000;
        QTest::newRow("small file cut when it is closed, old file kept")
            << Setup::OldFile << qint64(64) << 1;
        QTest::newRow("write fails partway, no old file") << Setup::NoFile << qint64(10000) << 1000;
        QTest::newRow("folder cannot be made, a file in its place")
            << Setup::FileAsFolder << NoLimit << 1000;
        QTest::newRow("data file path is a folder") << Setup::FolderAsDataFile << NoLimit << 1000;
    }

    void failedSaveLosesNothing()
    {
        QFETCH(Setup, setup);
        QFETCH(qint64, sizeLimit);
        QFETCH(int, entries);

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
        SaveResult result;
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
        const SaveResult result = SaveDataFile(path, Settings::defaults(), birthdays, birthdays);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(QFileInfo(path).size() > 10000);
        COMPARE_TABLES(LoadEditorTables(readDataFile(path).bytes).BirthdayTable, birthdays);
    }
};

QTEST_GUILESS_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
