// SPDX-License-Identifier: GPL-3.0-or-later
// What shows the keyboard focus and the state of the controls, measured on the windows' own
// pixels on a light and on dark palettes: the list that has the keyboard is marked at 3:1 or more;
// on dark palettes an unchecked check box's frame and a button's focus frame stand out 3:1 or
// more; on the light palette these two look as the style draws them.

#include "files/paths.h"
#include "palettes.h"
#include "program.h"
#include "tst_configsupport.h"
#include "ui/contrast.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>

#include <memory>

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
        QVERIFY(w.start());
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

    // An unchecked check box: on a dark palette its frame stands out 3:1 or more from the window
    // around it and from the box's inside; on the light palette it is drawn as the style draws it.
    void uncheckedCheckBoxIsSeen_data()
    {
        QTest::addColumn<QString>("paletteName");
        QTest::addColumn<QString>("box");
        for (const char *palette : {"light", "dark", "black"}) {
            for (const char *box : {"Check1", "Check2"})
                QTest::addRow("%s, %s", palette, box) << palette << box;
        }
    }

    void uncheckedCheckBoxIsSeen()
    {
        QFETCH(QString, paletteName);
        QFETCH(QString, box);
        QApplication::setPalette(namedPalette(paletteName));
        ConfigHarness h;
        h.open(QStringLiteral("startup-off.ini"));
        auto *check = h.child<QCheckBox>(qPrintable(box));
        check->setChecked(false);
        const QImage image = drawn(check);
        QStyleOptionButton option;
        option.initFrom(check);
        const QRect indicator =
            check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check);
        if (paletteName == QLatin1String("light")) {
            // Drawn by the style alone, the same check box looks just the same.
            // A widget does not own the style it is given: this one outlives it.
            const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
            QCheckBox plain(check->text());
            plain.setStyle(fusion.get());
            plain.setFont(check->font());
            plain.resize(check->size());
            QCOMPARE(drawn(&plain), image);
            return;
        }
        const QPalette palette = check->palette();
        const QColor window = palette.color(QPalette::Window);
        const QColor inside = palette.color(QPalette::Base);
        // The frame: the box's outermost pixels, each side.
        QList<QPoint> frame;
        for (int x = indicator.left(); x <= indicator.right(); ++x)
            frame << QPoint(x, indicator.top()) << QPoint(x, indicator.bottom());
        for (int y = indicator.top(); y <= indicator.bottom(); ++y)
            frame << QPoint(indicator.left(), y) << QPoint(indicator.right(), y);
        for (const QPoint &at : std::as_const(frame)) {
            const QColor pixel(image.pixel(at));
            QVERIFY2(::contrastRatio(pixel, window) >= GraphicContrast &&
                         ::contrastRatio(pixel, inside) >= GraphicContrast,
                     qPrintable(QStringLiteral("%1 at %2,%3 against %4 and %5")
                                    .arg(pixel.name())
                                    .arg(at.x())
                                    .arg(at.y())
                                    .arg(window.name(), inside.name())));
        }
    }

    // A button with the keyboard: on a dark palette a frame along the inside of its border changes
    // by 3:1 or more from the button without it; on the light palette it is drawn as the style
    // draws it.
    void buttonFocusFrameIsSeen_data()
    {
        QTest::addColumn<QString>("paletteName");
        for (const char *palette : {"light", "dark", "black"})
            QTest::newRow(palette) << palette;
    }

    void buttonFocusFrameIsSeen()
    {
        QFETCH(QString, paletteName);
        QApplication::setPalette(namedPalette(paletteName));
        writeFile(dataFilePath(), fixture(QStringLiteral("window-lists.ini")));
        Program w;
        QVERIFY(w.start());
        w.principal.show();
        QVERIFY(activate(&w.principal));
        auto *hide = w.control<QPushButton>("Command2");
        auto *configuration = w.control<QPushButton>("Command1");
        configuration->setFocus(Qt::TabFocusReason);
        const QImage unfocused = drawn(hide);
        // Tab, as a keyboard user moves the focus: only then does a style mark it.
        QTest::keyClick(configuration, Qt::Key_Tab);
        QVERIFY(hide->hasFocus());
        const QImage focused = drawn(hide);
        if (paletteName == QLatin1String("light")) {
            // A widget does not own the style it is given: this one outlives it.
            const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
            QPushButton plain(hide->text());
            plain.setStyle(fusion.get());
            plain.setFont(hide->font());
            plain.resize(hide->size());
            QStyleOptionButton option;
            option.initFrom(hide);
            QImage drawnPlain(focused.size(), QImage::Format_RGB32);
            drawnPlain.fill(hide->palette().color(QPalette::Window));
            QPainter painter(&drawnPlain);
            option.rect = hide->rect();
            option.text = hide->text();
            option.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange;
            plain.style()->drawControl(QStyle::CE_PushButton, &option, &painter, &plain);
            painter.end();
            QCOMPARE(focused, drawnPlain);
            return;
        }
        // The frame one pixel inside the border, all round.
        const QRect frame = focused.rect().adjusted(1, 1, -1, -1);
        int changed = 0, pixels = 0;
        for (int x = frame.left(); x <= frame.right(); ++x) {
            for (const int y : {frame.top(), frame.bottom()}) {
                ++pixels;
                changed += ::contrastRatio(QColor(focused.pixel(x, y)),
                                           QColor(unfocused.pixel(x, y))) >= GraphicContrast;
            }
        }
        for (int y = frame.top() + 1; y < frame.bottom(); ++y) {
            for (const int x : {frame.left(), frame.right()}) {
                ++pixels;
                changed += ::contrastRatio(QColor(focused.pixel(x, y)),
                                           QColor(unfocused.pixel(x, y))) >= GraphicContrast;
            }
        }
        QVERIFY2(
            changed == pixels,
            qPrintable(QStringLiteral("%1 of %2 pixels changed by 3:1").arg(changed).arg(pixels)));
    }
};

QTEST_MAIN(TestFocusMarks)
#include "tst_focusmarks.moc"
