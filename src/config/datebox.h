// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

// A day, month or year box of the configuration window. It takes only the digits 0 to 9 and
// backspace, up to its maximum length; a paste or a drop is held to the same rule. In a day
// or month box, any key that types a character while the box holds exactly one character sends
// the focus on to the next box, with that box's caret at its start, so that a date can be typed
// in one go; the key itself still goes to this box when it is accepted.
class DateBox : public QLineEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr);

    // The box the focus moves on to (month after day, year after month); none for a year box.
    void setNextBox(QLineEdit *next) { m_next = next; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_next = nullptr;
};
