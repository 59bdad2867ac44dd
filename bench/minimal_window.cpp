// SPDX-License-Identifier: GPL-3.0-or-later
// The GUI benchmarks' baseline: a Qt Widgets program that only shows an empty window, of the
// size of Kelbo's main window, titled "Minimal". With "text", the window shows one line of text:
// the floor of any window that shows text, which loads the fonts an empty window never does.
// Usage: minimal_window [text]
#include <cstring>
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Minimal"));
    window.resize(313, 302);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0)
        new QLabel(QStringLiteral("Anniversaire à souhaiter"), &window);
    window.show();
    return app.exec();
}
