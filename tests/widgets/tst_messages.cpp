// SPDX-License-Identifier: GPL-3.0-or-later
// The real message boxes: the title, the message and the informative text under it, both shown
// as plain text, and the French OK button.

#include "ui/messages.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

namespace
{
// What a box showed on screen, read while it was open.
struct Seen {
    QString title;
    QString text;
    QString informativeText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The visible labels that show the message and the informative text, by their text, with
    // the format they show it in.
    QList<std::pair<QString, Qt::TextFormat>> labels;
    QStringList buttons;
};

// Shows one box through DialogMessages and reads it once it is open, then presses OK.
Seen inform(const QString &text, QMessageBox::Icon icon, const QString &informativeText)
{
    Seen seen;
    bool read = false;
    QTimer reader;
    reader.setInterval(10);
    QObject::connect(&reader, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || read)
            return;
        read = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.informativeText = box->informativeText();
        seen.icon = box->icon();
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            if (label->isVisible() && !label->text().isEmpty() && label->pixmap().isNull())
                seen.labels.append({label->text(), label->textFormat()});
        }
        for (const QAbstractButton *button : box->buttons())
            seen.buttons.append(button->text());
        box->button(QMessageBox::Ok)->click();
    });
    reader.start();
    DialogMessages().inform(nullptr, text, icon, informativeText);
    return seen;
}
} // namespace

class TestMessages : public QObject
{
    Q_OBJECT

private slots:
    void inform_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("informativeText");
        QTest::addColumn<int>("icon");
        QTest::newRow("a message alone")
            << "Erreur V99100-Icn-C" << QString() << int(QMessageBox::NoIcon);
        QTest::newRow("a message and what to do, on several lines")
            << "Erreur V99100-Icn-O"
            << "Première ligne\u00a0:\n[Desktop Entry]\nHidden=true" << int(QMessageBox::NoIcon);
        QTest::newRow("markup in both texts is shown as typed")
            << "<b>Marie</b> & Paul"
            << "<i>Hidden=true</i> &amp; <br>fin" << int(QMessageBox::Warning);
    }

    void inform()
    {
        QFETCH(QString, text);
        QFETCH(QString, informativeText);
        QFETCH(int, icon);
        const Seen seen = ::inform(text, QMessageBox::Icon(icon), informativeText);
        QCOMPARE(seen.title, QStringLiteral("Kelbo"));
        QCOMPARE(seen.text, text);
        QCOMPARE(seen.informativeText, informativeText);
        QCOMPARE(seen.icon, QMessageBox::Icon(icon));
        QList<std::pair<QString, Qt::TextFormat>> labels{{text, Qt::PlainText}};
        if (!informativeText.isEmpty())
            labels.append({informativeText, Qt::PlainText});
        QCOMPARE(seen.labels, labels);
        QCOMPARE(seen.buttons, QStringList{QStringLiteral("OK")});
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
