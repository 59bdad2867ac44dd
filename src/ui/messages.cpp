// SPDX-License-Identifier: GPL-3.0-or-later
#include "messages.h"

#include <QAbstractButton>
#include <QLabel>

namespace
{
// Shared by both boxes: title, plain-text format, texts and icon, set before the buttons each
// caller adds.
void prepare(QMessageBox &box, const QString &text, QMessageBox::Icon icon,
             const QString &informativeText = QString())
{
    box.setWindowTitle(QStringLiteral("Kelbo"));
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setInformativeText(informativeText);
    // The box's text format leaves the informative text's label to guess (Qt 6.4): that label
    // is told, found by its text.
    if (!informativeText.isEmpty()) {
        // Any label whose text matches is switched, the main text's included when both texts are
        // equal; that label is already plain.
        for (QLabel *label : box.findChildren<QLabel *>()) {
            if (label->text() == informativeText)
                label->setTextFormat(Qt::PlainText);
        }
    }
    box.setIcon(icon);
}
} // namespace

void DialogMessages::inform(QWidget *parent, const QString &text, QMessageBox::Icon icon,
                            const QString &informativeText)
{
    QMessageBox box(parent);
    prepare(box, text, icon, informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    // Renamed after setStandardButtons creates the button, so the label ignores the locale's
    // translation.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.exec();
}

bool DialogMessages::ask(QWidget *parent, const QString &text)
{
    QMessageBox box(parent);
    prepare(box, text, QMessageBox::Question);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // The ampersands give Alt+O and Alt+N shortcuts.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Non"));
    // Enter answers Yes.
    box.setDefaultButton(QMessageBox::Yes);
    // Any result but Yes gives false.
    return box.exec() == QMessageBox::Yes;
}
