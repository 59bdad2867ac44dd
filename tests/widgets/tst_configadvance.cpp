// SPDX-License-Identifier: GPL-3.0-or-later
// The advance notices in the "Options" tab: the box "Prévenir aussi à l'avance" and the days
// before, what a first tick proposes, the values taken and refused, and the save: to the
// setting's own file, the data file written as it would be without the option.
#include "tst_configsupport.h"

#include "data/advancesetting.h"

namespace
{
// The message that refuses leads nobody can be told by.
const QString DaysRefusal = QStringLiteral("Veuillez entrer un à trois nombres de jours de 1 à 30, "
                                           "séparés par des virgules (7, 1 par exemple)");
} // namespace

class TestConfigAdvance : public QObject
{
    Q_OBJECT

private:
    static QString advancePath(const ConfigHarness &h)
    {
        return h.dir.filePath(QStringLiteral("kelbo/kelbo-advance.ini"));
    }

    static QCheckBox *box(const ConfigHarness &h) { return h.child<QCheckBox>("Check3"); }
    static QLineEdit *days(const ConfigHarness &h) { return h.box("Text10"); }

    // Empties the days and types text into them as a user does.
    static void typeDays(const ConfigHarness &h, const QString &text)
    {
        h.tabs()->setCurrentIndex(0);
        days(h)->setFocus();
        days(h)->selectAll();
        typeKeys(QStringLiteral("\b") + text);
    }

private slots:
    // Off at first: the box unticked, the days greyed. A first tick offers a week before and the
    // day before, ready to be changed.
    void firstTick()
    {
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        QVERIFY(!box(h)->isChecked());
        QVERIFY(!days(h)->isEnabled());
        QCOMPARE(days(h)->text(), QStringLiteral("7, 1"));
        box(h)->click();
        QVERIFY(box(h)->isChecked());
        QVERIFY(days(h)->isEnabled());
        QCOMPARE(days(h)->text(), QStringLiteral("7, 1"));
        box(h)->click();
        QVERIFY(!days(h)->isEnabled());
        // Days left empty are offered again at the next tick.
        days(h)->clear();
        box(h)->click();
        QCOMPARE(days(h)->text(), QStringLiteral("7, 1"));
        QVERIFY(h.messages.shown.isEmpty());
    }

    // The days as typed go to the setting's own file, the largest first; the data file is
    // written byte for byte as a save without the option writes it.
    void savedToItsOwnFile_data()
    {
        QTest::addColumn<QString>("typed"); // null: the days a first tick offers
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("a week before and the day before") << QString() << QByteArray("7,1");
        QTest::newRow("one number") << "14" << QByteArray("14");
        QTest::newRow("three, in any order") << "1, 30, 7" << QByteArray("30,7,1");
        QTest::newRow("blanks and no blank") << " 3 ,2" << QByteArray("3,2");
        QTest::newRow("the bounds") << "30,1" << QByteArray("30,1");
    }

    void savedToItsOwnFile()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, written);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        h.tabs()->setCurrentIndex(0);
        box(h)->click();
        if (!typed.isNull())
            typeDays(h, typed);
        h.saveWithYes();
        QCOMPARE(h.messages.texts(), QStringList{SaveQuestion});
        QCOMPARE(readAll(h.path()), fixture(QStringLiteral("example.ini")));
        const QByteArray setting = contents(advancePath(h));
        QVERIFY2(setting.contains("\n[advance]\nenabled=true\ndays=" + written + "\n"),
                 setting.constData());
        QCOMPARE(QFileInfo(advancePath(h)).permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFileDevice::Permissions());

        // The next opening shows it.
        h.openAsIs();
        QVERIFY(box(h)->isChecked());
        QVERIFY(days(h)->isEnabled());
        QCOMPARE(parseAdvanceDays(days(h)->text()), parseAdvanceDays(QString::fromLatin1(written)));
    }

    // Days nobody can be told by are refused before the save question, with the rule; nothing is
    // written and the days keep the focus.
    void refused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("0") << "0";
        QTest::newRow("31") << "31";
        QTest::newRow("7, 31") << "7, 31";
        QTest::newRow("abc") << "abc";
        QTest::newRow("four numbers") << "14, 7, 3, 1";
        QTest::newRow("nothing") << "";
        QTest::newRow("an empty item") << "7,,1";
    }

    void refused()
    {
        QFETCH(QString, typed);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        const QByteArray before = readAll(h.path());
        box(h)->click();
        typeDays(h, typed);
        QCOMPARE(days(h)->text(), typed);
        h.tabs()->setCurrentIndex(1);
        h.messages.answer({true});
        h.button("Command5")->click();
        QCOMPARE(h.messages.texts(), QStringList{DaysRefusal});
        QVERIFY(!h.messages.shown[0].question);
        QCOMPARE(h.savedCount, 0);
        QVERIFY(h.window && h.window->isVisible());
        QCOMPARE(h.tabs()->currentIndex(), 0);
        QCOMPARE(h.focusName(), QStringLiteral("Text10"));
        QVERIFY(!QFileInfo::exists(advancePath(h)));
        QCOMPARE(readAll(h.path()), before);

        // Put right, the same window saves.
        typeDays(h, QStringLiteral("2"));
        h.button("Command5")->click();
        QCOMPARE(h.savedCount, 1);
        QVERIFY(contents(advancePath(h)).contains("enabled=true\ndays=2\n"));
    }

    // Unticked, the notices are off and their days are kept for the next tick; days left wrong
    // in a greyed box do not stop the save.
    void untick()
    {
        ConfigHarness h;
        writeFile(advancePath(h), advanceSettingBytes({true, {14, 2}}));
        h.open(QStringLiteral("example.ini"));
        QVERIFY(box(h)->isChecked());
        QCOMPARE(days(h)->text(), QStringLiteral("14, 2"));
        box(h)->click();
        h.saveWithYes();
        QVERIFY(contents(advancePath(h)).contains("enabled=false\ndays=14,2\n"));
        h.openAsIs();
        QVERIFY(!box(h)->isChecked());
        QVERIFY(!days(h)->isEnabled());
        QCOMPARE(days(h)->text(), QStringLiteral("14, 2"));
        box(h)->click();
        QCOMPARE(days(h)->text(), QStringLiteral("14, 2"));
    }

    // A save that leaves the option as it was writes no setting: none appears for a user who
    // never asked, a file of one's own is kept as written, and a change made meanwhile by kelbo
    // --advance stays.
    void untouchedOptionWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("before"); // the setting's file at the opening, none if empty
        QTest::addColumn<QByteArray>("meanwhile"); // written while the window is open
        QTest::newRow("no file") << QByteArray() << QByteArray();
        QTest::newRow("a file with a comment")
            << QByteArray("# mine\n[advance]\nenabled=true\ndays=5\n") << QByteArray();
        QTest::newRow("kelbo --advance while the window is open")
            << QByteArray() << advanceSettingBytes({true, {3}});
    }

    void untouchedOptionWritesNothing()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, meanwhile);
        ConfigHarness h;
        if (!before.isEmpty())
            writeFile(advancePath(h), before);
        h.open(QStringLiteral("example.ini"));
        if (!meanwhile.isEmpty())
            writeFile(advancePath(h), meanwhile);
        h.bar("HScroll3")->setValue(9);
        h.saveWithYes();
        QVERIFY(readAll(h.path()).contains("[Configuration]\r\n 9 \r\n"));
        const QByteArray expected = !meanwhile.isEmpty() ? meanwhile : before;
        if (expected.isEmpty())
            QVERIFY(!QFileInfo::exists(advancePath(h)));
        else
            QCOMPARE(contents(advancePath(h)), expected);
    }

    // A setting's file that cannot be read is said on opening; the option shows off.
    void unreadableSetting()
    {
        ConfigHarness h;
        writeFile(advancePath(h), "[advance]\nenabled=true\ndays=99\n");
        h.open(QStringLiteral("example.ini"));
        QCOMPARE(h.messages.shown.size(), 1);
        QVERIFY2(h.messages.shown[0].text.startsWith(
                     QStringLiteral("Impossible de lire le réglage ") + advancePath(h) +
                     QStringLiteral(" : jours invalides : « 99 »")),
                 qPrintable(h.messages.shown[0].text));
        QCOMPARE(h.messages.shown[0].icon, QMessageBox::Warning);
        QVERIFY(!box(h)->isChecked());
    }

    // A setting that cannot be written stops the save before the data file is touched.
    void settingCannotBeWritten()
    {
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        QVERIFY(QDir().mkpath(advancePath(h)));
        box(h)->click();
        h.bar("HScroll3")->setValue(9);
        h.messages.answer({true});
        h.button("Command5")->click();
        QCOMPARE(h.messages.shown.size(), 2);
        QVERIFY2(h.messages.shown[1].text.startsWith(
                     QStringLiteral("Impossible d'enregistrer le réglage ") + advancePath(h)),
                 qPrintable(h.messages.shown[1].text));
        QCOMPARE(h.savedCount, 0);
        QVERIFY(h.window && h.window->isVisible());
        QCOMPARE(readAll(h.path()), fixture(QStringLiteral("example.ini")));
        QVERIFY(QFileInfo(advancePath(h)).isDir());
    }
};

QTEST_MAIN(TestConfigAdvance)
#include "tst_configadvance.moc"
