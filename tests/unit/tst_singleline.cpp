// SPDX-License-Identifier: GPL-3.0-or-later
// The one-line rule for names and texts, and the French reasons for system errors.
#include "data/singleline.h"
#include "files/systemerror.h"

#include <cerrno>
#include <cstring>
#include <QTest>

class TestSingleLine : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs an input with the line it must become. Together the rows pin down that LF,
    // CR, tab, VT, FF, the C0 and C1 controls, DEL and the two Unicode separators each turn into
    // one blank, while CR followed by LF counts as a single break.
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
        // Only CR then LF is merged. The reverse order in the next row gives two blanks.
        QTest::newRow("CR LF is one break") << "a\r\nb"
                                            << "a b";
        QTest::newRow("LF CR is two") << "a\n\rb"
                                      << "a  b";
        // "\r\n\r\n" is two CR LF pairs, so the empty line between them leaves two blanks, not
        // one.
        QTest::newRow("two CR LF, an empty line between") << "Copie\r\n\r\nd un mail"
                                                          << "Copie  d un mail";
        // The first CR stands alone and the following CR LF is one break, which gives two blanks.
        QTest::newRow("CR CR LF") << "a\r\r\nb"
                                  << "a  b";
        // A break at the end still becomes a blank rather than being trimmed away.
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
        // The NUL is added as a QChar because building a QString from a char literal stops at the
        // first NUL.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + u'b' << "a b";
        // x and y are not hex digits, so each escape ends just before them.
        QTest::newRow("other C0: SOH, ESC, US") << "\x01x\x1by\x1f"
                                                << " x y ";
        QTest::newRow("DEL") << "a\x7f"
                             << "a ";
        QTest::newRow("NEL") << "a\u0085b"
                             << "a b";
        // U+0080 and U+009F are the first and last C1 controls, and both are replaced.
        QTest::newRow("C1 bounds") << "\u0080a\u009f"
                                   << " a ";
        QTest::newRow("line and paragraph separators") << "a\u2028b\u2029c"
                                                       << "a b c";
        // U+00A0 is the first character past C1, and U+2027 and U+202A sit on either side of the
        // two separators. None of them is touched.
        QTest::newRow("first characters past C1 and around the separators stay")
            << "\u00a0\u00e9\u2027\u202a"
            << "\u00a0\u00e9\u2027\u202a";
        // Each emoji is two UTF-16 units. Neither unit is replaced, only the LF between them.
        QTest::newRow("a character outside the BMP stays") << "😀\n😀"
                                                           << "😀 😀";
    }

    // Three checks run per row. The output must match, the output must pass isSingleLine, and
    // isSingleLine on the input must be true exactly when conversion leaves it unchanged. For
    // example, "a\nb" gives false and "" gives true.
    void toSingleLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        // The leading :: is needed because this slot's own name hides the free function inside the
        // class.
        QCOMPARE(::toSingleLine(text), line);
        QVERIFY(isSingleLine(::toSingleLine(text)));
        QCOMPARE(isSingleLine(text), text == line);
    }

    // Each row fixes the exact French reason for one errno value.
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
        // What a rename across disks, on a share or through links can meet.
        QTest::newRow("EXDEV") << EXDEV
                               << "le fichier et son remplaçant ne sont pas sur le même disque";
        QTest::newRow("ESTALE") << ESTALE
                                << "le fichier n'est plus accessible sur le partage réseau";
        QTest::newRow("EMLINK") << EMLINK << "trop de liens vers ce fichier ou dans ce dossier";
        QTest::newRow("ELOOP") << ELOOP << "trop de liens symboliques en boucle dans le chemin";
        QTest::newRow("EBUSY") << EBUSY << "fichier ou dossier occupé par le système";
        QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << "nom de fichier trop long";
        QTest::newRow("ENXIO") << ENXIO << "périphérique absent ou sans lecteur";
    }

    // French whatever the locale.
    void systemErrorText()
    {
        QFETCH(int, error);
        QFETCH(QString, text);
        // The :: reaches the free function that this slot's name hides.
        QCOMPARE(::systemErrorText(error), text);
    }

    // Every other error still reads as a French sentence, with the error's number and the
    // system's own words inside it, never the system's text alone.
    void otherErrorsAreFrenchSentences()
    {
        // For each number from 1 to 133, the text must differ from strerror's own. When it takes
        // the generic "erreur du système" form, it must match that form exactly. Any other text is
        // taken as a specific French reason and is only checked for not being the system's text.
        for (int error = 1; error < 134; ++error) {
            const QString text = ::systemErrorText(error);
            // strerror returns bytes in the locale's encoding, hence fromLocal8Bit.
            const QString system = QString::fromLocal8Bit(std::strerror(error));
            QVERIFY2(text != system, qPrintable(text));
            if (text.startsWith(QStringLiteral("erreur du système")))
                QCOMPARE(text,
                         QStringLiteral("erreur du système n° %1 (%2)").arg(error).arg(system));
        }
        // The loop only checks the generic form when it appears, so ENOTSOCK is checked directly
        // to make sure at least one number is proved to take it.
        QCOMPARE(::systemErrorText(ENOTSOCK),
                 QStringLiteral("erreur du système n° %1 (%2)")
                     .arg(ENOTSOCK)
                     .arg(QString::fromLocal8Bit(std::strerror(ENOTSOCK))));
    }
};

// Builds main() on a core application with no GUI, which is enough for these tests.
QTEST_GUILESS_MAIN(TestSingleLine)
#include "tst_singleline.moc"
