// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Every message box of Kelbo goes through this interface, so that a test can script the answers
// and read what was said. Boxes carry the title "Kelbo", show their texts as plain text (never
// markup) and speak French ("OK", "Oui", "Non") whatever the user's locale.
class Messages
{
public:
    virtual ~Messages() = default;

    // A message with an OK button only; the informative text, when there is one, explains it
    // under the message.
    virtual void inform(QWidget *parent, const QString &text,
                        QMessageBox::Icon icon = QMessageBox::NoIcon,
                        const QString &informativeText = QString()) = 0;
    // A question with Yes and No buttons; true only when the answer is Yes.
    virtual bool ask(QWidget *parent, const QString &text) = 0;
};

// The real boxes, modal over their parent.
class DialogMessages : public Messages
{
public:
    void inform(QWidget *parent, const QString &text, QMessageBox::Icon icon = QMessageBox::NoIcon,
                const QString &informativeText = QString()) override;
    bool ask(QWidget *parent, const QString &text) override;
};
