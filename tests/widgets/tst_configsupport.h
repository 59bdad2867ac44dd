// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the configuration window's tests: a window over a data file in a temporary folder,
// with scripted message boxes, and ways to reach its controls and type into it.

#include "config/config.h"
#include "controls.h"
#include "data/datafile.h"
#include "data/editortables.h"
#include "files/paths.h"
#include "fixedclock.h"
#include "scan/scan.h"
#include "scriptedmessages.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

// The question "Enregistrer config" asks.
inline const QString SaveQuestion = QStringLiteral("Etes-vous sur de vouloir enregistrer ?");

// The four boxes of a record view, name, day, month and year, of the birthday (1) and the
// appointment (2) tab.
inline const char *const RecordBoxes[2][4] = {{"Text2", "Text4", "Text3", "Text5"},
                                              {"Text1", "Text7", "Text8", "Text9"}};

// Clicks "Ajouter" on the birthday (1) or appointment (2) tab, the window made active first as a
// user's click into it does, so that the keys typed next reach its boxes.
inline void startAdd(Config *window, int tab)
{
    if (!window->isActiveWindow()) {
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window))
            qFatal("the configuration window did not become active");
    }
    control<QTabWidget>(window, "SSTab1")->setCurrentIndex(tab);
    control<QPushButton>(window, tab == 1 ? "Command1" : "Command3")->click();
}

// Types the four boxes of an add in progress, each emptied and given the focus first.
inline void fillRecord(Config *window, int tab, const QString &name, const QString &day,
                       const QString &month, const QString &year)
{
    const QString values[4] = {name, day, month, year};
    for (int i = 0; i < 4; ++i) {
        auto *box = control<QLineEdit>(window, RecordBoxes[tab - 1][i]);
        box->clear();
        box->setFocus();
        typeKeys(values[i]);
    }
}

// A whole add: "Ajouter", the four boxes, "Ok".
inline void addRecord(Config *window, int tab, const QString &name, const QString &day,
                      const QString &month, const QString &year)
{
    startAdd(window, tab);
    fillRecord(window, tab, name, day, month, year);
    control<QPushButton>(window, tab == 1 ? "Command1" : "Command3")->click();
}

// The window's mode as the tests name the tables: "1" while a birthday is being added, "2"
// while an appointment is, "-" while browsing.
inline QString editLock(const Config &window)
{
    switch (window.mode()) {
    case Config::Mode::AddingBirthday:
        return QStringLiteral("1");
    case Config::Mode::AddingAppointment:
        return QStringLiteral("2");
    case Config::Mode::Browsing:
        break;
    }
    return QStringLiteral("-");
}

class ConfigHarness
{
public:
    QTemporaryDir dir;
    KelboState state;
    ScriptedMessages messages;
    FixedClock clock{Today};
    QPointer<Config> window;
    int savedCount = 0;
    bool visibleWhenSaved = false;
    Settings savedSettings; // what the last save handed back

    ~ConfigHarness() { delete window; }

    QString path() const { return dir.filePath(QStringLiteral("kelbo/Kelbconf.ini")); }

    void writeFile(const QByteArray &bytes) { ::writeFile(path(), bytes); }

    // Opens the window the way the application does: the settings come from the main window's
    // pass over the file, or are the first run's defaults when there is no file.
    Config *open()
    {
        state.DataFilePath = path();
        state.store.setPath(path());
        const QByteArray bytes = readAll(path());
        state.settings = QFileInfo(path()).isFile()
                             ? ScanReminders(bytes, Today, Settings::defaults()).settings
                             : Settings::defaults();
        return openAsIs();
    }

    Config *open(const QString &fixtureName)
    {
        writeFile(fixture(fixtureName));
        return open();
    }

    // Opens the window on the state as it stands.
    Config *openAsIs()
    {
        delete window;
        window = new Config(state, messages, clock);
        QObject::connect(window, &Config::saved, window, [this](const Settings &settings) {
            ++savedCount;
            savedSettings = settings;
            visibleWhenSaved = window && window->isVisible();
        });
        window->show();
        if (!QTest::qWaitForWindowActive(window))
            qFatal("the configuration window did not become active");
        return window;
    }

    template <typename T = QWidget> T *child(const char *name) const
    {
        return control<T>(window, name);
    }

    QLineEdit *box(const char *name) const { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QScrollBar *bar(const char *name) const { return child<QScrollBar>(name); }
    QTabWidget *tabs() const { return child<QTabWidget>("SSTab1"); }

    // The four boxes of a tab's record view as one line: "Marie|15|03|1970".
    QString shown(int tab) const
    {
        QStringList texts;
        for (const char *name : RecordBoxes[tab - 1])
            texts.append(box(name)->text());
        return texts.join(u'|');
    }
    QString birthdayShown() const { return shown(1); }
    QString appointmentShown() const { return shown(2); }

    // Answers Yes to the save question and waits for the window to save, once, and close.
    void saveWithYes()
    {
        messages.answer({true});
        button("Command5")->click();
        QCOMPARE(savedCount, 1);
        QTRY_VERIFY(!window);
    }

    QString focusName() const
    {
        const QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }

    void startAdd(int tab) { ::startAdd(window, tab); }

    void fill(int tab, const QString &name, const QString &day, const QString &month,
              const QString &year)
    {
        fillRecord(window, tab, name, day, month, year);
    }

    void add(int tab, const QString &name, const QString &day, const QString &month,
             const QString &year)
    {
        addRecord(window, tab, name, day, month, year);
    }
};
