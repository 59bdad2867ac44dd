// SPDX-License-Identifier: GPL-3.0-or-later
#include "data/editortables.h"
#include "tst_configsupport.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

// A contacts file dropped on the configuration window: imported into the tables in memory, the
// summary shown, the record view on the first new entry; the file written only on save.
class TestConfigDrop : public QObject
{
    Q_OBJECT

private:
    // Drags path over the window and drops it; whether the window took the drag.
    static bool drop(QWidget *window, const QString &path)
    {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        const QPoint middle = window->rect().center();
        QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        if (!enter.isAccepted())
            return false;
        QDropEvent dropped(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &dropped);
        return true;
    }

private slots:
    void dropImports_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("shown"); // the record on show in that tab

        QTest::newRow("birthdays") << fixturePath("vcard/v3-two-cards.vcf")
                                   << "2 anniversaires ajoutés" << 1 << "Marie Curie|07|11|1967";
        QTest::newRow("only a wedding anniversary is new")
            << fixturePath("vcard/v4-yearless-anniversary.vcf")
            << "Aucun anniversaire ajouté, 1 anniversaire de mariage ajouté, 2 déjà présents" << 2
            << "Anniversaire de mariage : Paul Martin|11|06|????";
    }

    void dropImports()
    {
        QFETCH(QString, file);
        QFETCH(QString, summary);
        QFETCH(int, tab);
        QFETCH(QString, shown);

        ConfigHarness h;
        QByteArray data = fixture(QStringLiteral("example.ini"));
        // Paul and Anne Martin are already there, without a year.
        data.replace("Marie\r\n", "Marie\r\n15\r\n03\r\n 0 \r\nPaul Martin\r\n16\r\n03\r\n 0 \r\n"
                                  "Anne Martin\r\n");
        h.writeFile(data);
        Config *window = h.open();
        QVERIFY(drop(window, file));
        QCOMPARE(h.messages.texts(), QStringList{summary});
        QCOMPARE(h.tabs()->currentIndex(), tab);
        QCOMPARE(tab == 1 ? h.birthdayShown() : h.appointmentShown(), shown);
        QCOMPARE(readAll(h.path()), data);

        // The window goes once saved: keep what it held.
        const EntryTable birthdays = window->birthdays();
        const EntryTable appointments = window->appointments();
        h.messages.answer({true});
        h.button("Command5")->click(); // "Enregistrer config"
        QCOMPARE(h.savedCount, 1);
        const EditorTables saved = LoadEditorTables(readAll(h.path()));
        QVERIFY(saved.BirthdayTable == birthdays);
        QVERIFY(saved.AppointmentTable == appointments);
        QVERIFY(readAll(h.path()).contains(shown.section(u'|', 0, 0).toUtf8()));
    }

    void otherFilesAreNotTaken()
    {
        ConfigHarness h;
        Config *window = h.open(QStringLiteral("example.ini"));
        QVERIFY(!drop(window, fixturePath(QStringLiteral("example.ini"))));
        QVERIFY(h.messages.shown.isEmpty());
    }
};

QTEST_MAIN(TestConfigDrop)
#include "tst_configdrop.moc"
