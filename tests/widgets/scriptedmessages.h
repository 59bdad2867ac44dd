// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ui/messages.h"

#include <QList>
#include <QStringList>

// A Messages that records every box and answers questions from a script, so no modal box ever
// blocks a widget test.
class ScriptedMessages : public Messages
{
public:
    struct Shown {
        QString text;
        QMessageBox::Icon icon;
        bool question;
        QString informativeText;
    };

    // Answers for the next questions, in order; when the script runs out the answer is No.
    void answer(std::initializer_list<bool> answers) { m_answers.append(answers); }

    QList<Shown> shown;

    QStringList texts() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out.append(s.text);
        return out;
    }

    void inform(QWidget *, const QString &text, QMessageBox::Icon icon,
                const QString &informativeText) override
    {
        shown.append({text, icon, false, informativeText});
    }

    bool ask(QWidget *, const QString &text) override
    {
        shown.append({text, QMessageBox::Question, true, QString()});
        return !m_answers.isEmpty() && m_answers.takeFirst();
    }

private:
    QList<bool> m_answers;
};
