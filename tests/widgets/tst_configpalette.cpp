// SPDX-License-Identifier: GPL-3.0-or-later
// The configuration window on light and dark palettes: its two coloured labels stay readable
// and keep their colours where those already were, they follow a palette that changes while the
// window is open, and a scroll bar with the keyboard focus looks different from one without.
#include "palettes.h"
#include "tst_configsupport.h"
#include "ui/contrast.h"

#include <QHash>
#include <QPalette>
#include <QStyle>

namespace
{
// The colour of most pixels in image.
QColor commonest(const QImage &image)
{
    QHash<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    }
    QRgb best = 0;
    int bestCount = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > bestCount) {
            best = it.key();
            bestCount = it.value();
        }
    }
    return QColor::fromRgb(best);
}

bool holds(const QImage &image, const QColor &color)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == color.rgb())
                return true;
        }
    }
    return false;
}

// The label as the window draws it, on whatever lies behind it.
QImage drawn(QWidget *window, const QLabel *label)
{
    return window->grab(QRect(label->mapTo(window, QPoint()), label->size()))
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// The configuration window over a fixture on the named palette, showing the tab.
void openOnPalette(ConfigHarness &h, const QString &paletteName, const QString &fixtureName,
                   int tab)
{
    QApplication::setPalette(namedPalette(paletteName));
    h.open(fixtureName);
    h.tabs()->setCurrentIndex(tab);
}

const QColor DarkRed(0x80, 0, 0);
const QColor DarkBlue(0, 0, 0x80);
} // namespace

class TestConfigPalette : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setEffectEnabled(Qt::UI_AnimateCombo, false);
    }

    void cleanup() { QApplication::setPalette(namedPalette(QStringLiteral("light"))); }

    // The measure itself, on pairs whose ratios WCAG's own examples give.
    void contrastRatio_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("expected");

        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("white on black, the same") << QColor(Qt::white) << QColor(Qt::black) << 21.0;
        QTest::newRow("a colour on itself") << DarkRed << DarkRed << 1.0;
        // The lightest grey that passes on white, and the next one that does not.
        QTest::newRow("#767676 on white") << QColor(0x76, 0x76, 0x76) << QColor(Qt::white) << 4.54;
        QTest::newRow("#777777 on white") << QColor(0x77, 0x77, 0x77) << QColor(Qt::white) << 4.48;
        // Below the linear part's threshold of the sRGB curve.
        QTest::newRow("#0a0a0a on black") << QColor(0x0a, 0x0a, 0x0a) << QColor(Qt::black) << 1.06;
    }

    void contrastRatio()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, expected);
        const double ratio = ::contrastRatio(a, b);
        QVERIFY2(qAbs(ratio - expected) < 0.005,
                 qPrintable(QStringLiteral("%1 instead of %2").arg(ratio).arg(expected)));
    }

    // A tint keeps its colour when that reaches the ratio, and otherwise mixes it as little as
    // reaches it, towards white on dark backgrounds and towards black on light ones.
    void readableTint_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QList<QColor>>("backgrounds");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("lighter");

        const QColor grey(0x35, 0x35, 0x35);
        QTest::newRow("dark red on light grey")
            << DarkRed << QList<QColor>{QColor(0xef, 0xef, 0xef)} << 4.5 << true << false;
        QTest::newRow("dark red on dark grey")
            << DarkRed << QList<QColor>{grey} << 4.5 << false << true;
        QTest::newRow("dark blue on black")
            << DarkBlue << QList<QColor>{QColor(Qt::black)} << 4.5 << false << true;
        QTest::newRow("light blue on white")
            << QColor(0x99, 0xcc, 0xff) << QList<QColor>{QColor(Qt::white)} << 4.5 << false
            << false;
        QTest::newRow("blue against a grey border and a white groove")
            << QColor(0x30, 0x8c, 0xc6)
            << QList<QColor>{QColor(0xaa, 0xaa, 0xaa), QColor(Qt::white)} << 3.0 << false << false;
    }

    void readableTint()
    {
        QFETCH(QColor, color);
        QFETCH(QList<QColor>, backgrounds);
        QFETCH(double, minimum);
        QFETCH(bool, kept);
        QFETCH(bool, lighter);

        const QColor tint = ::readableTint(color, backgrounds, minimum);
        for (const QColor &background : std::as_const(backgrounds))
            QVERIFY2(::contrastRatio(tint, background) >= minimum, qPrintable(tint.name()));
        if (kept) {
            QCOMPARE(tint, color);
            return;
        }
        // The same hue, give or take the rounding of the channels.
        QVERIFY2(qAbs(tint.hsvHue() - color.hsvHue()) <= 2, qPrintable(tint.name()));
        QCOMPARE(relativeLuminance(tint) > relativeLuminance(color), lighter);
        // A colour one unit nearer the label's own colour on each channel does not reach the ratio:
        // the tint goes no further from the colour than it must.
        const auto back = [](int from, int to) { return from + (from > to ? -1 : from < to); };
        const QColor stepBack(back(tint.red(), color.red()), back(tint.green(), color.green()),
                              back(tint.blue(), color.blue()));
        bool allReach = true;
        for (const QColor &background : std::as_const(backgrounds))
            allReach = allReach && ::contrastRatio(stepBack, background) >= minimum;
        QVERIFY2(!allReach, qPrintable(stepBack.name() + QStringLiteral(" would do")));
    }

    // Both labels, on each palette: at least 4.5:1 against the background they are drawn on,
    // measured from the label's own palette and background role; the labels' own colours on the
    // light palette, lighter tints of the same hues on the dark ones.
    void labelsAreReadable_data()
    {
        QTest::addColumn<QString>("paletteName");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QColor>("ownColour");

        for (const char *palette : {"light", "dark", "black"}) {
            QTest::addRow("%s, Kelbo", palette) << palette << "Label10" << DarkRed;
            QTest::addRow("%s, Information", palette) << palette << "Label11" << DarkBlue;
        }
    }

    void labelsAreReadable()
    {
        QFETCH(QString, paletteName);
        QFETCH(QString, label);
        QFETCH(QColor, ownColour);
        ConfigHarness h;
        openOnPalette(h, paletteName, QStringLiteral("example.ini"), 0);
        const QLabel *shown = h.child<QLabel>(qPrintable(label));

        const QPalette palette = shown->palette();
        const QColor text = palette.color(QPalette::WindowText);
        const QColor background = palette.color(shown->backgroundRole());
        const double ratio = ::contrastRatio(text, background);
        QVERIFY2(
            ratio >= TextContrast,
            qPrintable(
                QStringLiteral("%1 on %2: %3:1").arg(text.name(), background.name()).arg(ratio)));
        if (paletteName == QLatin1String("light")) {
            QCOMPARE(text, ownColour);
        } else {
            QCOMPARE(text.hsvHue(), ownColour.hsvHue());
            QVERIFY(relativeLuminance(text) > relativeLuminance(ownColour));
        }

        // What is drawn is what was measured: the label's background behind the text, and the
        // text in its colour.
        const QImage image = drawn(h.window, shown);
        QCOMPARE(commonest(image), background);
        QVERIFY2(holds(image, text), qPrintable(text.name() + QStringLiteral(" is not drawn")));
    }

    // A palette that changes while the window is open, for the whole program or for the window
    // alone: both labels take the tint the new palette needs, and their colours again when it
    // goes back.
    void labelsFollowThePalette_data()
    {
        QTest::addColumn<bool>("wholeProgram");
        QTest::newRow("the program's palette") << true;
        QTest::newRow("the window's palette") << false;
    }

    void labelsFollowThePalette()
    {
        QFETCH(bool, wholeProgram);
        ConfigHarness h;
        h.open(QStringLiteral("example.ini"));
        const QList<std::pair<QLabel *, QColor>> labels = {{h.child<QLabel>("Label10"), DarkRed},
                                                           {h.child<QLabel>("Label11"), DarkBlue}};
        const auto setPalette = [&h, wholeProgram](const QString &name) {
            if (wholeProgram) {
                QApplication::setPalette(namedPalette(name));
                // The program's palette reaches the windows through the event queue.
                QCoreApplication::processEvents();
            } else
                h.window->setPalette(namedPalette(name));
        };
        const auto textOf = [](const QLabel *label) {
            return label->palette().color(QPalette::WindowText);
        };
        const auto backgroundOf = [](const QLabel *label) {
            return label->palette().color(label->backgroundRole());
        };

        for (const auto &[label, ownColour] : labels)
            QCOMPARE(textOf(label), ownColour);

        for (const QString &name : {QStringLiteral("dark"), QStringLiteral("black")}) {
            setPalette(name);
            const QColor window = namedPalette(name).color(QPalette::Window);
            for (const auto &[label, ownColour] : labels) {
                QCOMPARE(backgroundOf(label), window);
                QVERIFY2(::contrastRatio(textOf(label), window) >= TextContrast,
                         qPrintable(label->objectName() + QLatin1Char(' ') + name));
                QCOMPARE(textOf(label).hsvHue(), ownColour.hsvHue());
            }
        }

        setPalette(QStringLiteral("light"));
        for (const auto &[label, ownColour] : labels) {
            QCOMPARE(backgroundOf(label),
                     namedPalette(QStringLiteral("light")).color(QPalette::Window));
            QCOMPARE(textOf(label), ownColour);
        }
    }

    // Each scroll bar shows the keyboard focus on each palette: grabbed with and without it, at
    // least a band two pixels wide along its edges changes by 3:1 or more, the bar keeps its
    // size, and it looks as before once the focus has gone.
    void scrollBarsShowTheFocus_data()
    {
        QTest::addColumn<QString>("paletteName");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<int>("tab");

        for (const char *palette : {"light", "dark", "black"}) {
            QTest::addRow("%s, delay", palette) << palette << "HScroll3" << 0;
            QTest::addRow("%s, birthdays", palette) << palette << "HScroll1" << 1;
            QTest::addRow("%s, appointments", palette) << palette << "HScroll2" << 2;
        }
    }

    void scrollBarsShowTheFocus()
    {
        QFETCH(QString, paletteName);
        QFETCH(QString, bar);
        QFETCH(int, tab);
        ConfigHarness h;
        openOnPalette(h, paletteName, QStringLiteral("window-lists.ini"), tab);
        QScrollBar *scrollBar = h.bar(qPrintable(bar));
        QPushButton *elsewhere = h.button("Command6");
        const QRect place = scrollBar->geometry();

        elsewhere->setFocus(Qt::TabFocusReason);
        QVERIFY(!scrollBar->hasFocus());
        const QImage unfocused = drawn(scrollBar);
        scrollBar->setFocus(Qt::TabFocusReason);
        QVERIFY(scrollBar->hasFocus());
        const QImage focused = drawn(scrollBar);
        QCOMPARE(scrollBar->geometry(), place);
        QCOMPARE(focused.size(), unfocused.size());

        int changed = 0;
        for (int y = 0; y < focused.height(); ++y) {
            for (int x = 0; x < focused.width(); ++x) {
                if (::contrastRatio(QColor(focused.pixel(x, y)), QColor(unfocused.pixel(x, y))) >=
                    GraphicContrast)
                    ++changed;
            }
        }
        const int w = focused.width();
        const int hgt = focused.height();
        const int band = w * hgt - (w - 4) * (hgt - 4);
        QVERIFY2(changed >= band,
                 qPrintable(
                     QStringLiteral("%1 pixels changed by 3:1, %2 needed").arg(changed).arg(band)));

        elsewhere->setFocus(Qt::TabFocusReason);
        QCOMPARE(drawn(scrollBar), unfocused);
    }
};

QTEST_MAIN(TestConfigPalette)
#include "tst_configpalette.moc"
