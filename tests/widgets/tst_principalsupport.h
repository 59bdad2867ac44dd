// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared by the main window's tests: the window with stand-ins for the date, the sounds, the
// message boxes, the tray's presence and the notifications, and ways to read what it shows.

#include "data/advancetold.h"
#include "data/lastpass.h"
#include "data/soundswitch.h"
#include "data/state.h"
#include "files/paths.h"
#include "main/conflictcopies.h"
#include "main/daywatch.h"
#include "main/modicone.h"
#include "main/notifications.h"
#include "main/principal.h"
#include "program.h"
#include "scan/scan.h"
#include "scriptedmessages.h"
#include "testsupport.h"
#include "ui/icons.h"
#include "windowfakes.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

// The wait for a tray, shortened from its 30 seconds.
inline constexpr int GraceMs = 300;

// Each test starts without Kelbo's folder, and without the day of a last pass nor the advance
// notices told; a test may have left a plain file where the folder goes.
inline void removeKelboFolder()
{
    QFile::remove(kelboFolder());
    QDir(kelboFolder()).removeRecursively();
    QFile::remove(lastPassPath());
    QFile::remove(lastPassFallbackPath());
    QFile::remove(ToldConflictCopies::defaultPath());
    QFile::remove(ToldConflictCopies::defaultFallbackPath());
    QFile::remove(advanceToldPath());
    QFile::remove(advanceToldFallbackPath());
}

// Makes a fixture the data file; a delay of 0 or more replaces its start-up delay (0).
inline void installDataFile(const QString &name, int delay = -1)
{
    QByteArray bytes = fixture(name);
    if (delay >= 0)
        bytes.replace("[Configuration]\r\n 0 \r\n",
                      "[Configuration]\r\n " + QByteArray::number(delay) + " \r\n");
    writeFile(dataFilePath(), bytes);
}

inline void installSoundSwitch()
{
    writeFile(QDir(kelboFolder()).filePath(QStringLiteral("Kelsnd.wav")), "RIFF");
}

inline QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

// A tooltip as the tray's tooltip window shows it: as rich text when it looks like markup. A
// rich text that would wrap in a narrow tooltip is marked.
inline QString shownText(const QString &toolTip)
{
    if (!Qt::mightBeRichText(toolTip))
        return toolTip;
    QTextDocument document;
    document.setHtml(toolTip);
    document.setTextWidth(40);
    document.size(); // lays the text out
    int lines = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        lines += block.layout()->lineCount();
    const QString text = document.toPlainText().replace(QChar::Nbsp, u' ');
    return lines == 1 ? text : QStringLiteral("(wrapped) ") + text;
}

// Records, in order, when the window is shown and hidden.
class VisibilityLog : public QObject
{
public:
    explicit VisibilityLog(QWidget *window) { window->installEventFilter(this); }
    QList<QEvent::Type> events;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
            events.append(event->type());
        return false;
    }
};

// What the notifications carried: "tray: text", or "bus PICTURE: text"; a title other than
// "Kelbo" is listed before its message.
inline QStringList sentMessages(const RecordingNotifications &notifications)
{
    QStringList out;
    for (const RecordingNotifications::Sent &s : notifications.sent) {
        if (s.title != QStringLiteral("Kelbo"))
            out.append(QStringLiteral("title: ") + s.title);
        out.append(s.tray ? QStringLiteral("tray: ") + s.text
                          : QStringLiteral("bus %1: %2").arg(s.picture, s.text));
    }
    return out;
}

inline QPoint centreOfLine(QListWidget *list, int row)
{
    return list->visualItemRect(list->item(row)).center();
}

inline QPoint belowTheLines(QListWidget *list)
{
    return {10, list->viewport()->height() - 3};
}
