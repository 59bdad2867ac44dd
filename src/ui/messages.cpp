// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include <QAbstractButton>

namespace
{
void prepare(QMessageBox &box, const QString &text, QMessageBox::Icon icon)
{
    box.setWindowTitle(QStringLiteral("Kelbo"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(icon);
}
} // namespace

void DialogMessages::inform(QWidget *parent, const QString &text, QMessageBox::Icon icon)
{
    QMessageBox box(parent);
    prepare(box, text, icon);
    box.setStandardButtons(QMessageBox::Ok);
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

bool DialogMessages::ask(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    prepare(box, text, QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}
