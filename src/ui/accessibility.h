// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QFrame>
#include <QString>

class QWidget;

// What a screen reader says of a control: its name, taken from the control's visible caption,
// and a description of what it holds or does.
void setAccessibleText(QWidget *widget, const QString &name, const QString &description);

// Gives a widget the role that screen readers see, in place of the "filler" that Qt gives every
// widget class it does not know (a window of ours is such a class). Only for a class of ours:
// Qt's own classes keep the role Qt gives them. Call it first thing in the class's constructor,
// before anything can ask for the widget's accessible interface: Qt keeps what it found first.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Sets a description that tells what a control shows now; screen readers hear of the change, and
// the one whose focus is on the control reads the new description out. Nothing is sent when the
// description stays the same.
void announceDescription(QWidget *widget, const QString &description);

// A short line drawn between controls for the eye only: screen readers see a separator with
// nothing to read, not the "frame" that Qt makes of a plain QFrame.
class DecorativeLine : public QFrame
{
    Q_OBJECT

public:
    explicit DecorativeLine(QWidget *parent = nullptr);
};
