// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line rule for names and texts, and the French reasons for system errors.
#include "data/singleline.h"
#include "data/systemerror.h"

#include <cerrno>
#include <cstring>
#include <QTest>

class TestSingleLine : public QObject
{
    Q_OBJECT

private slots:
    void toSingleLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");

        QTest::newRow("plain text unchanged") << "Zoé, 12 € « ok »"
                                              << "Zoé, 12 € « ok »";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("LF") << "a\nb"
                            << "a b";
        QTest::newRow("CR") << "a\rb"
                            << "a b";
        QTest::newRow("CR LF is one break") << "a\r\nb"
                                            << "a b";
        QTest::newRow("LF CR is two") << "a\n\rb"
                                      << "a  b";
        QTest::newRow("two CR LF, an empty line between") << "Copie\r\n\r\nd un mail"
                                                          << "Copie  d un mail";
        QTest::newRow("CR CR LF") << "a\r\r\nb"
                                  << "a  b";
        QTest::newRow("CR LF at the very end") << "a\r\n"
                                               << "a ";
        QTest::newRow("lone CR at the very end") << "a\r"
                                                 << "a ";
        QTest::newRow("pasted record") << "Réunion\n14\n12\n2026\nFantôme"
                                       << "Réunion 14 12 2026 Fantôme";
        QTest::newRow("tab") << "a\tb"
                             << "a b";
        QTest::newRow("VT and FF") << "a\vb\fc"
                                   << "a b c";
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + u'b' << "a b";
        QTest::newRow("other C0: SOH, ESC, US") << "\x01x\x1by\x1f"
                                                << " x y ";
        QTest::newRow("DEL") << "a\x7f"
                             << "a ";
        QTest::newRow("NEL") << "a\u0085b"
                             << "a b";
        QTest::newRow("C1 bounds") << "\u0080a\u009f"
                                   << " a ";
        QTest::newRow("line and paragraph separators") << "a\u2028b\u2029c"
                                                       << "a b c";
        QTest::newRow("first characters past C1 and around the separators stay")
            << "\u00a0\u00e9\u2027\u202a"
            << "\u00a0\u00e9\u2027\u202a";
        QTest::newRow("a character outside the BMP stays") << "😀\n😀"
                                                           << "😀 😀";
    }

    void toSingleLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(::toSingleLine(text), line);
        QVERIFY(isSingleLine(::toSingleLine(text)));
        QCOMPARE(isSingleLine(text), text == line);
    }

    void systemErrorText_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");

        QTest::newRow("ENOSPC") << ENOSPC << "plus de place sur le disque";
        QTest::newRow("EFBIG") << EFBIG << "fichier trop grand";
        QTest::newRow("EACCES") << EACCES << "permission refusée";
        QTest::newRow("EPERM") << EPERM << "opération non permise";
        QTest::newRow("EROFS") << EROFS << "système de fichiers en lecture seule";
        QTest::newRow("ENOTDIR") << ENOTDIR << "un élément du chemin n'est pas un dossier";
        QTest::newRow("EISDIR") << EISDIR << "c'est un dossier, pas un fichier";
        QTest::newRow("EDQUOT") << EDQUOT << "quota de disque dépassé";
        QTest::newRow("ENOENT") << ENOENT << "fichier ou dossier introuvable";
        QTest::newRow("EIO") << EIO << "erreur d'entrée/sortie";
    }

    // French whatever the locale.
    void systemErrorText()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        QCOMPARE(::systemErrorText(error), text);
    }

    // Any other error keeps the system's own text rather than a vague one.
    void otherErrorsKeepTheSystemText()
    {
        QCOMPARE(::systemErrorText(ENAMETOOLONG),
                 QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
        QVERIFY(!::systemErrorText(ELOOP).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSingleLine)
#include "tst_singleline.moc"
