// SPDX-License-Identifier: GPL-3.0-or-later
// What shows the keyboard focus and the state of the controls, measured on the windows' own
// pixels on a light and on dark palettes: the list that has the keyboard is marked at 3:1 or more.

#include "data/paths.h"
#include "palettes.h"
#include "program.h"
#include "ui/contrast.h"

#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace
{
// The pixels of the band along image's edges, width pixels wide.
QList<QPoint> edgeBand(const QImage &image, int width)
{
    QList<QPoint> band;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (x < width || y < width || x >= image.width() - width || y >= image.height() - width)
                band.append({x, y});
        }
    }
    return band;
}

// Makes window the active one: the test platform counts a window shown before as active still.
bool activate(QWidget *window)
{
    QWidget other;
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        return false;
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}
} // namespace

class TestFocusMarks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setStyle(QStringLiteral("Fusion")); }

    void cleanup() { QApplication::setPalette(namedPalette(QStringLiteral("light"))); }

    // Each list of the main window shows that it has the keyboard: grabbed with and without it,
    // every pixel of a band two pixels wide along its edges changes by 3:1 or more; the list
    // keeps its place, and looks as before once the keyboard has gone.
    void focusedListIsMarked_data()
    {
        QTest::addColumn<QString>("paletteName");
        QTest::addColumn<QString>("list");
        for (const char *palette : {"light", "dark", "black"}) {
            for (const char *list : {"List1", "List2", "List3"})
                QTest::addRow("%s, %s", palette, list) << palette << list;
        }
    }

    void focusedListIsMarked()
    {
        QFETCH(QString, paletteName);
        QFETCH(QString, list);
        QApplication::setPalette(namedPalette(paletteName));
        writeFile(dataFilePath(), fixture(QStringLiteral("window-lists.ini")));
        Program w;
        w.principal.Form_Load();
        w.principal.show();
        QVERIFY(activate(&w.principal));
        auto *box = w.list(qPrintable(list));
        auto *elsewhere = w.control<QPushButton>("Command1");
        const QRect place = box->geometry();
        // The lines as the keyboard leaves them: the first one current and selected.
        box->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(box->selectedItems().size(), 1);
        elsewhere->setFocus(Qt::TabFocusReason);
        const QImage unfocused = drawn(box);
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        const QImage focused = drawn(box);
        QCOMPARE(box->geometry(), place);

        int changed = 0;
        const QList<QPoint> band = edgeBand(focused, 2);
        double least = 21;
        for (const QPoint &at : band) {
            const double ratio =
                ::contrastRatio(QColor(focused.pixel(at)), QColor(unfocused.pixel(at)));
            least = qMin(least, ratio);
            changed += ratio >= GraphicContrast;
        }
        QVERIFY2(changed == band.size(),
                 qPrintable(QStringLiteral("%1 of %2 pixels changed by 3:1; the least by %3:1")
                                .arg(changed)
                                .arg(band.size())
                                .arg(least)));

        elsewhere->setFocus(Qt::TabFocusReason);
        QCOMPARE(drawn(box), unfocused);
    }
};

QTEST_MAIN(TestFocusMarks)
#include "tst_focusmarks.moc"
