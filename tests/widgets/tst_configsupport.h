// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the configuration window's tests: a window over a data file in a temporary folder,
// with scripted message boxes, and ways to reach its controls and type into it.

#include "config/config.h"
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

// The day the tests live on: 12 March 2026.
inline const QDate Today(2026, 3, 12);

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

    ~ConfigHarness() { delete window; }

    QString path() const { return dir.filePath(QStringLiteral("kelbo/Kelbconf.ini")); }

    void writeFile(const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write the data file");
    }

    // Opens the window the way the application does: the settings come from the main window's
    // pass over the file, or are the first run's defaults when there is no file.
    Config *open()
    {
        state.DataFilePath = path();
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
        QObject::connect(window, &Config::saved, window, [this] {
            ++savedCount;
            visibleWhenSaved = window && window->isVisible();
        });
        window->show();
        if (!QTest::qWaitForWindowActive(window))
            qFatal("the configuration window did not become active");
        return window;
    }

    template <typename T = QWidget> T *child(const char *name) const
    {
        T *found = window->findChild<T *>(QLatin1String(name));
        if (!found)
            qFatal("no control %s", name);
        return found;
    }

    QLineEdit *box(const char *name) const { return child<QLineEdit>(name); }
    QPushButton *button(const char *name) const { return child<QPushButton>(name); }
    QScrollBar *bar(const char *name) const { return child<QScrollBar>(name); }
    QTabWidget *tabs() const { return child<QTabWidget>("SSTab1"); }

    // The four boxes of a record view, name first, as one line: "Marie|15|03|1970".
    QString shown(const char *name, const char *day, const char *month, const char *year) const
    {
        return QStringList{box(name)->text(), box(day)->text(), box(month)->text(),
                           box(year)->text()}
            .join(u'|');
    }
    QString birthdayShown() const { return shown("Text2", "Text4", "Text3", "Text5"); }
    QString appointmentShown() const { return shown("Text1", "Text7", "Text8", "Text9"); }

    QString focusName() const
    {
        const QWidget *focus = QApplication::focusWidget();
        return focus ? focus->objectName() : QString();
    }

    // Types keys as a user does, each to whichever box has the focus at that moment: '\b' is
    // backspace, '\r' is Enter, any other character is typed as it stands.
    static void type(const QString &keys)
    {
        for (const QChar c : keys) {
            QWidget *target = QApplication::focusWidget();
            if (!target)
                qFatal("no box has the focus");
            if (c == u'\b')
                QTest::keyClick(target, Qt::Key_Backspace);
            else if (c == u'\r')
                QTest::keyClick(target, Qt::Key_Return);
            else
                QTest::sendKeyEvent(QTest::Click, target, keyOf(c), QString(c), Qt::NoModifier);
        }
    }

    // Clicks "Ajouter" on the birthday (1) or appointment (2) tab.
    void startAdd(int tab)
    {
        tabs()->setCurrentIndex(tab);
        button(tab == 1 ? "Command1" : "Command3")->click();
    }

    // Types the four boxes of an add in progress, each emptied and given the focus first.
    void fill(int tab, const QString &name, const QString &day, const QString &month,
              const QString &year)
    {
        const char *names[2][4] = {{"Text2", "Text4", "Text3", "Text5"},
                                   {"Text1", "Text7", "Text8", "Text9"}};
        const QString values[4] = {name, day, month, year};
        for (int i = 0; i < 4; ++i) {
            QLineEdit *target = box(names[tab - 1][i]);
            target->clear();
            target->setFocus();
            type(values[i]);
        }
    }

    // A whole add: "Ajouter", the four boxes, "Ok".
    void add(int tab, const QString &name, const QString &day, const QString &month,
             const QString &year)
    {
        startAdd(tab);
        fill(tab, name, day, month, year);
        button(tab == 1 ? "Command1" : "Command3")->click();
    }

private:
    static Qt::Key keyOf(QChar c)
    {
        const QChar upper = c.toUpper();
        if ((upper >= u'A' && upper <= u'Z') || (upper >= u'0' && upper <= u'9'))
            return Qt::Key(upper.unicode());
        return c == u' ' ? Qt::Key_Space : Qt::Key_unknown;
    }
};
