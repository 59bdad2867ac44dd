// SPDX-License-Identifier: GPL-3.0-or-later
// The running Kelbo's sync, with a stand-in for "kelbo --sync": a script that writes down each
// start and ends as the test tells it. Runs only with an account, at start and then at every
// interval; waits while busy; tells a failure once per kind until a sync succeeds.
#include "desktop/periodicsync.h"
#include "testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestPeriodicSync : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString path(const char *name) const { return m_dir.filePath(QLatin1String(name)); }

    // The stand-in ends with the status in "status" after printing "said" on its error output.
    void answer(int status, const QByteArray &said)
    {
        writeFile(path("status"), QByteArray::number(status));
        writeFile(path("said"), said);
    }

    int starts() const { return int(readAll(path("starts")).count('\n')); }

    void withAccount(bool account)
    {
        writeFile(path("kelbo-accounts.ini"),
                  account ? "[account]\nurl=https://dav.example.org/\nuser=alice\n"
                          : "# no account\n");
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        QFile::remove(path("starts"));
        writeFile(path("kelbo"), "#!/bin/sh\n"
                                 "echo \"$*\" >> \"$(dirname \"$0\")/starts\"\n"
                                 "cat \"$(dirname \"$0\")/said\" >&2\n"
                                 "exit \"$(cat \"$(dirname \"$0\")/status\")\"\n");
        QFile::setPermissions(path("kelbo"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        answer(0, {});
        withAccount(true);
    }

    void runsAtStartAndThenEveryInterval()
    {
        PeriodicSync sync(path("kelbo"), path("kelbo-accounts.ini"), {}, 300ms);
        QSignalSpy ran(&sync, &PeriodicSync::ran);
        sync.start();
        QTRY_COMPARE(ran.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 3, 5000);
        QCOMPARE(readAll(path("starts")), QByteArray("--sync\n--sync\n--sync\n"));
        QCOMPARE(ran.first().first().toInt(), 0);
    }

    // Without an account nothing runs; an account added later is synced at the next interval.
    void onlyWithAnAccount()
    {
        withAccount(false);
        PeriodicSync sync(path("kelbo"), path("kelbo-accounts.ini"), {}, 300ms);
        QSignalSpy ran(&sync, &PeriodicSync::ran);
        sync.start();
        QVERIFY(!ran.wait(700));
        QCOMPARE(starts(), 0);
        withAccount(true);
        QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 1, 5000);
    }

    void waitsWhileBusy()
    {
        bool busy = true;
        PeriodicSync sync(path("kelbo"), path("kelbo-accounts.ini"), {[&busy] { return busy; }, {}},
                          1h, 100ms);
        QSignalSpy ran(&sync, &PeriodicSync::ran);
        sync.start();
        QVERIFY(!ran.wait(500));
        QCOMPARE(starts(), 0);
        busy = false;
        QTRY_COMPARE(ran.count(), 1);
        QCOMPARE(starts(), 1);
    }

    // The same failure hour after hour is told once; another one is told; after a success the
    // first is told again. What the child said is the message.
    void failuresToldOncePerKind()
    {
        QStringList told;
        PeriodicSync sync(path("kelbo"), path("kelbo-accounts.ini"),
                          {{}, [&told](const QString &message) { told.append(message); }}, 200ms);
        QSignalSpy ran(&sync, &PeriodicSync::ran);
        const QByteArray down = "Synchronisation impossible avec https://dav.example.org/ : "
                                "dav.example.org refuse la connexion (serveur arrêté ?).\n"
                                "Le fichier de données n'est pas modifié.\n";
        answer(1, down);
        sync.start();
        QTRY_COMPARE_WITH_TIMEOUT(ran.count(), 3, 5000);
        QCOMPARE(told, QStringList{QString::fromUtf8(down).trimmed()});
        QCOMPARE(ran.last().first().toInt(), 1);

        answer(1, "Synchronisation impossible avec https://dav.example.org/ : le serveur refuse "
                  "l'utilisateur ou le mot de passe (401).\n");
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 2, 5000);
        answer(0, {});
        const qsizetype before = ran.count();
        QTRY_VERIFY_WITH_TIMEOUT(ran.count() > before && ran.last().first().toInt() == 0, 5000);
        answer(1, down);
        QTRY_COMPARE_WITH_TIMEOUT(told.size(), 3, 5000);
        QCOMPARE(told.last(), QString::fromUtf8(down).trimmed());
    }

    void programMissing()
    {
        QStringList told;
        PeriodicSync sync(path("none"), path("kelbo-accounts.ini"),
                          {{}, [&told](const QString &message) { told.append(message); }});
        QSignalSpy ran(&sync, &PeriodicSync::ran);
        sync.start();
        QTRY_COMPARE(ran.count(), 1);
        QCOMPARE(ran.first().first().toInt(), -1);
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.first().startsWith(
                     QStringLiteral("La synchronisation des comptes n'a pas pu s'exécuter")),
                 qPrintable(told.first()));
    }
};

QTEST_GUILESS_MAIN(TestPeriodicSync)
#include "tst_periodicsync.moc"
