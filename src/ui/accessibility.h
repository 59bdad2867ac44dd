// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>
#include <QFrame>
#include <QString>

class QAbstractSlider;
class QWidget;

// What a screen reader says of a control: its name, taken from the control's visible caption,
// and a description of what it holds or does.
void setAccessibleText(QWidget *widget, const QString &name, const QString &description);

// Gives a widget the role that screen readers see, in place of the "filler" that Qt gives every
// widget class it does not know (a window of ours is such a class). Only for a class of ours:
// Qt's own classes keep the role Qt gives them. Call it first thing in the class's constructor,
// before anything can ask for the widget's accessible interface: Qt keeps what it found first.
void setAccessibleRole(QWidget *widget, QAccessible::Role role);

// Gives every line edit of the program (QLineEdit and its subclasses) an accessible text of
// Kelbo's own: Qt's loops for ever when a screen reader asks for the word or the sentence at the
// end of the text (what Orca does as the caret moves by word), and it gives each character a run
// of text attributes of its own, which makes Orca drop the last letter of a box it reads. Every
// character, word, sentence and line is answered at every offset (textpieces.h). Call it before
// the first line edit is made: Qt keeps the interface it made first.
void installLineEditAccessibility();

// A bar that browses entries one at a time (the configuration window's record views). Screen
// readers read a scroll bar's move as a bare number; this one is shown to them as a spin button
// whose text (and value text) is the entry it shows, which they read out as the bar moves. Call
// it as soon as the bar is made, before anything asks for its accessible interface.
void makeBrowseBar(QAbstractSlider *bar);
// The entry the browse bar shows now ("Anniversaire 3 sur 12 : Marie, 15/03/1970"). A move of
// the bar tells screen readers of its new value; they read the new text then.
void setBrowsedEntry(QAbstractSlider *bar, const QString &entry);
QString browsedEntry(const QAbstractSlider *bar);

// A short line drawn between controls for the eye only: screen readers see a separator with
// nothing to read, not the "frame" that Qt makes of a plain QFrame.
class DecorativeLine : public QFrame
{
    Q_OBJECT

public:
    explicit DecorativeLine(QWidget *parent = nullptr);
};
