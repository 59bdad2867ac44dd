// SPDX-License-Identifier: GPL-3.0-or-later
// Birthdays are personal data: a new data folder is private (0700), a new data file and the
// sound switch too (0600), whatever the umask; a save keeps an existing file's mode and group,
// and, run as root, its owner, so that a root save never takes a user's own file away.
#include "data/datafile.h"
#include "data/editortables.h"
#include "data/soundswitch.h"
#include "files/paths.h"
#include "files/privatefile.h"
#include "testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct stat statOf(const QString &path)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        qFatal("cannot stat %s", qPrintable(path));
    return info;
}

mode_t modeOf(const QString &path)
{
    return statOf(path).st_mode & 07777;
}

const EntryTable Birthdays = table({entry("15", "03", "1970", "Marie")});
} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void newFilesArePrivate_data()
    {
        QTest::addColumn<int>("umask");
        QTest::newRow("umask 000") << 0;
        QTest::newRow("umask 022") << 022;
        QTest::newRow("umask 077") << 077;
        QTest::newRow("umask 277, which takes the owner's write right") << 0277;
    }

    void newFilesArePrivate()
    {
        QFETCH(int, umask);

        QTemporaryDir root;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.filePath(QStringLiteral("config"))));
        const QString folder = kelboFolder();
        const QString path = folder + QStringLiteral("/Kelbconf.ini");
        {
            const Umask mask{mode_t(umask)};
            const Outcome<> saved = SaveDataFile(path, Settings::defaults(), Birthdays, {});
            QVERIFY2(saved.ok, qPrintable(saved.error));
            const Outcome<> sound = installSoundSwitch(fixturePath(QStringLiteral("example.ini")));
            QVERIFY2(sound.ok, qPrintable(sound.error));
        }
        QCOMPARE(modeOf(root.filePath(QStringLiteral("config"))), mode_t(0700));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(modeOf(path), mode_t(0600));
        QCOMPARE(modeOf(soundSwitchPath()), mode_t(0600));
        QFile sound(soundSwitchPath());
        QVERIFY(sound.open(QIODevice::ReadOnly));
        QCOMPARE(sound.readAll(), fixture(QStringLiteral("example.ini")));
    }

    // The sound switch is the user's to remove or replace: an existing one is left alone.
    void anExistingSoundSwitchIsKept()
    {
        QTemporaryDir root;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path()));
        QVERIFY(QDir().mkpath(kelboFolder()));
        const QString own = kelboFolder() + QStringLiteral("/KELSND.WAV");
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("mon propre son");
        file.close();
        QVERIFY(installSoundSwitch(fixturePath(QStringLiteral("example.ini"))).ok);
        QCOMPARE(QDir(kelboFolder()).entryList(QDir::Files), QStringList{"KELSND.WAV"});
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("mon propre son"));
    }

    void saveKeepsModeGroupAndOwner_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner"); // as root: the file belongs to another user

        QTest::newRow("0600") << 0600 << false;
        QTest::newRow("0640, shared with the group") << 0640 << false;
        QTest::newRow("0644") << 0644 << false;
        QTest::newRow("0604") << 0604 << false;
        QTest::newRow("a user's file saved by root") << 0640 << true;
    }

    void saveKeepsModeGroupAndOwner()
    {
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);

        const bool root = ::geteuid() == 0;
        if (otherOwner && !root)
            QSKIP("only root can save a file that belongs to another user");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Kelbconf.ini"));
        QVERIFY(SaveDataFile(path, Settings::defaults(), {}, {}).ok);
        const QByteArray name = QFile::encodeName(path);
        // As root, a group and an owner that are not root's; otherwise the user's own group.
        const uid_t owner = otherOwner ? 4242 : ::geteuid();
        const gid_t group = root ? 4343 : ::getegid();
        QCOMPARE(::chown(name.constData(), owner, group), 0);
        QCOMPARE(::chmod(name.constData(), mode_t(mode)), 0);

        const Umask mask(077);
        const Outcome<> saved = SaveDataFile(path, Settings::defaults(), Birthdays, {});
        QVERIFY2(saved.ok, qPrintable(saved.error));
        QCOMPARE(LoadEditorTables(readDataFile(path).value).BirthdayTable.count(), 1);
        const struct stat info = statOf(path);
        QCOMPARE(info.st_mode & 07777, mode_t(mode));
        QCOMPARE(info.st_gid, group);
        QCOMPARE(info.st_uid, owner);
    }
};

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
