#include "app/singleinstance.h"

#include <csignal>
#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <unistd.h>

// Run as "tst_singleinstance --hold <folder>", the test binary takes the lock and then dies
// without releasing it, as a crashed Kelbo would.
static int holdAndDie(const QString &folder)
{
    SingleInstance instance(folder);
    if (!instance.claim())
        return 3;
    ::_exit(9);
}

class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void aSecondStartActivatesTheFirst()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.claim());
        QSignalSpy activated(&first, &SingleInstance::activationRequested);

        // A running Kelbo's lock stays valid however old it is.
        QFile lockFile(dir.filePath(QStringLiteral("kelbo.lock")));
        QVERIFY(lockFile.open(QIODevice::ReadWrite));
        QVERIFY(lockFile.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                     QFileDevice::FileModificationTime));
        lockFile.close();

        SingleInstance second(dir.path());
        QVERIFY(!second.claim());
        // The first answers from its event loop; run the second's request beside it.
        bool reached = false;
        QTimer::singleShot(0, [&] { reached = second.activateRunning(); });
        QVERIFY(activated.wait(5000));
        QVERIFY(reached);
        QCOMPARE(activated.count(), 1);
    }

    void separateDataFoldersDoNotMeet()
    {
        QTemporaryDir a;
        QTemporaryDir b;
        SingleInstance first(a.path());
        SingleInstance other(b.path());
        QVERIFY(first.claim());
        QVERIFY(other.claim());
    }

    void aLockLeftByADeadProcessIsTakenOver()
    {
        QTemporaryDir dir;
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--hold"), dir.path()});
        QVERIFY(holder.waitForFinished(10000));
        QCOMPARE(holder.exitCode(), 9);
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("kelbo.lock"))));

        SingleInstance next(dir.path());
        QVERIFY(next.claim());
        QSignalSpy activated(&next, &SingleInstance::activationRequested);
        SingleInstance later(dir.path());
        QVERIFY(!later.claim());
        QTimer::singleShot(0, [&] { later.activateRunning(); });
        QVERIFY(activated.wait(5000));
    }

    void nobodyToActivate()
    {
        QTemporaryDir dir;
        SingleInstance lone(dir.path());
        QVERIFY(!lone.activateRunning());
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hold") == 0)
        return holdAndDie(QString::fromLocal8Bit(argv[2]));
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
