// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reaching a window's controls by their names and typing into them as a user does: shared by the
// widget tests of both windows.

#include <QApplication>
#include <QObject>
#include <QTest>
#include <QWidget>

// The control of that objectName under parent; the test stops when there is none, so that a
// renamed control fails loudly instead of as a null pointer.
template <typename T = QWidget> T *control(const QObject *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

// The key a user presses for c: its letter or digit key, the space bar, or none for the other
// characters (an accent, a comma), which come as text only.
inline Qt::Key keyOf(QChar c)
{
    const QChar upper = c.toUpper();
    if ((upper >= u'A' && upper <= u'Z') || (upper >= u'0' && upper <= u'9'))
        return Qt::Key(upper.unicode());
    return c == u' ' ? Qt::Key_Space : Qt::Key_unknown;
}

// Types keys as a user does, each to whichever control has the focus at that moment, so that a
// box that hands the focus on is followed: '\b' is backspace, '\r' is Enter, any other character
// is typed as it stands.
inline void typeKeys(const QString &keys)
{
    for (const QChar c : keys) {
        QWidget *target = QApplication::focusWidget();
        if (!target)
            qFatal("no control has the focus");
        if (c == u'\b')
            QTest::keyClick(target, Qt::Key_Backspace);
        else if (c == u'\r')
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, target, keyOf(c), QString(c), Qt::NoModifier);
    }
}
