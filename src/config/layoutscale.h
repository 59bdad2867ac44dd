#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// The window layout is drawn in twips (1/1440 inch): 15 twips make one logical pixel at the
// scale it was drawn for. One factor scales the whole window, so that today's fonts, wider than
// the ones the layout was made for, fit without clipping while the proportions stay.
class TwipScale
{
public:
    explicit TwipScale(double factor = 1.0) : m_factor(factor) {}

    double factor() const { return m_factor; }
    int px(int twips) const;
    QRect rect(int left, int top, int width, int height) const;
    QRect rect(const QRect &twips) const;

private:
    double m_factor;
};

// A control showing text, with the size in twips that the layout gives it. sample stands for a
// text the control will show later (a number, a date); empty means the control's own text.
struct TextFit {
    QWidget *widget;
    QSize twips;
    QString sample;
};

// The smallest factor, from 1 upwards by hundredths, at which every control's text fits in its
// place: buttons and check boxes at their size hint, labels with their text (wrapped when
// they wrap), line edits with room for the sample, group box titles, and a tab row in one line.
double fittingScale(const QList<TextFit> &fits);
