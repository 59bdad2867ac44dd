// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QFont>
#include <QTest>

// The application fonts a window's layout is tried with: the desktop's own, and two sizes that
// cannot fit the twips as they stand.
inline void addFontSizeRows()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("desktop font") << 0;
    QTest::newRow("large font") << 14;
    QTest::newRow("very large font") << 18;
}

// Sets the application font to pointSize (0 keeps the desktop's) for as long as it lives.
class ApplicationFontSize
{
public:
    explicit ApplicationFontSize(int pointSize) : m_desktop(QApplication::font())
    {
        if (pointSize > 0) {
            QFont font = m_desktop;
            font.setPointSize(pointSize);
            QApplication::setFont(font);
        }
    }
    ~ApplicationFontSize() { QApplication::setFont(m_desktop); }
    ApplicationFontSize(const ApplicationFontSize &) = delete;
    ApplicationFontSize &operator=(const ApplicationFontSize &) = delete;

private:
    QFont m_desktop;
};
