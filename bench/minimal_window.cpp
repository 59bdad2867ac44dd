// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI benchmarks' baseline: a Qt Widgets program that only shows an empty window, of the
// size of Kelbo's main window, titled "Minimal".
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(313, 302);
    window.show();
    return app.exec();
}
