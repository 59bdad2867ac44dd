// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/dataaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// What stands in the way of the data file, found without creating or opening anything.
class TestDataAccess : public QObject
{
    Q_OBJECT

private slots:
    void problems_data()
    {
        // The layout under a temporary folder: "d" a folder, "f" a file; the data folder is
        // "home/kelbo" and the file "home/kelbo/Kelbconf.ini". %1 stands for the data folder, %2
        // for the file.
        QTest::addColumn<QStringList>("layout");
        // An empty expected message means no problem; %1 and %2 are replaced in problems() by the
        // real folder and file paths under the temporary folder.
        QTest::addColumn<QString>("readProblem");
        QTest::addColumn<QString>("writeProblem");
        QTest::newRow("a folder and a file")
            << QStringList{"d home/kelbo", "f home/kelbo/Kelbconf.ini"} << ""
            << "";
        QTest::newRow("first run") << QStringList{"d home/kelbo"} << ""
                                   << "";
        QTest::newRow("no folder yet") << QStringList{"d home"} << ""
                                       << "";
        QTest::newRow("no folder above either") << QStringList{} << ""
                                                << "";
        // Here only writing is blocked: the expected read problem is empty while the write problem
        // names the folder, since a file occupies the place where the folder must be.
        QTest::newRow("a file where the folder is")
            << QStringList{"f home/kelbo"} << ""
            << "Impossible d'utiliser le dossier %1 : un élément du chemin n'est pas un dossier.";
        // With "home" a file, the folder below it cannot be made at all, so the expected message
        // speaks of creating the folder rather than using it.
        QTest::newRow("a file above the folder")
            << QStringList{"f home"} << ""
            << "Impossible de créer le dossier %1 : un élément du chemin n'est pas un dossier.";
        // Only reading is reported for this layout; the expected write problem is empty.
        QTest::newRow("a folder where the file is")
            << QStringList{"d home/kelbo/Kelbconf.ini"}
            << "Impossible de lire le fichier %2 : c'est un dossier, pas un fichier."
            << "";
    }

    void problems()
    {
        QFETCH(QStringList, layout);
        QFETCH(QString, readProblem);
        QFETCH(QString, writeProblem);
        QTemporaryDir dir;
        for (const QString &entry : layout) {
            // mid(2) drops the kind letter and its space, so "d home/kelbo" gives the path of
            // "home/kelbo" inside the temporary folder.
            const QString path = dir.filePath(entry.mid(2));
            if (entry.startsWith(u'd')) {
                QVERIFY(QDir().mkpath(path));
            } else {
                // The parent folders are made first so the file can be created; for "f home" the
                // parent is the temporary folder itself, and mkpath on an existing folder still
                // succeeds.
                QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
                QFile file(path);
                // Opening write-only creates an empty file; the QFile closes it when the loop
                // iteration ends.
                QVERIFY(file.open(QIODevice::WriteOnly));
            }
        }
        const QString folder = dir.filePath(QStringLiteral("home/kelbo"));
        const QString file = dir.filePath(QStringLiteral("home/kelbo/Kelbconf.ini"));
        // The text is taken by value, so each replace changes that copy and the column value stays
        // as fetched.
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("%1"), folder).replace(QStringLiteral("%2"), file);
        };
        // The listing is taken before the check and compared after it, so a check that created the
        // folder or the file here would fail the test.
        const QStringList before =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        const DataAccess access = checkDataAccess(folder, file);
        QCOMPARE(access.readProblem, expand(readProblem));
        QCOMPARE(access.writeProblem, expand(writeProblem));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
};

QTEST_GUILESS_MAIN(TestDataAccess)
#include "tst_dataaccess.moc"
