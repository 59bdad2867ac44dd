// SPDX-License-Identifier: GPL-3.0-or-later
#include "datebox.h"

#include <QKeyEvent>
#include <QRegularExpressionValidator>

namespace
{
constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;
constexpr char16_t Escape = 27;

// The character a key types, or 0 for a key that types none (arrows, Delete, Home, a modifier
// alone, a shortcut such as Ctrl+V): those keep their usual editing role and are not filtered;
// what a paste brings in is held to digits by the validator.
char16_t typedCharacter(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        return 0;
    switch (event->key()) {
    case Qt::Key_Backspace:
        return Backspace;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return Enter;
    case Qt::Key_Escape:
        return Escape;
    case Qt::Key_Delete:
        return 0;
    default:
        return event->text().isEmpty() ? 0 : event->text().front().unicode();
    }
}
} // namespace

DateBox::DateBox(QWidget *parent) : QLineEdit(parent)
{
    setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
}

void DateBox::keyPressEvent(QKeyEvent *event)
{
    const char16_t typed = typedCharacter(event);
    if (typed == 0) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const bool moveOn = m_next && text().size() == 1;
    if (typed == Backspace || (typed >= u'0' && typed <= u'9'))
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
    if (moveOn) {
        m_next->setCursorPosition(0);
        m_next->setFocus(Qt::OtherFocusReason);
    }
}
