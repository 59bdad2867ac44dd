// SPDX-License-Identifier: GPL-3.0-or-later
#include "focusring.h"

#include "contrast.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QSet>
#include <QWidget>

namespace
{
// The ring's width in logical pixels.
constexpr int RingWidth = 2;

QRegion ring(const QRect &rect, int width)
{
    return QRegion(rect).subtracted(QRegion(rect.adjusted(width, width, -width, -width)));
}

// A child laid over the whole widget, above its other children, that lets the mouse through and
// draws the ring only.
class FocusRing : public QWidget
{
public:
    explicit FocusRing(QWidget *target) : QWidget(target), m_target(target)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // Not a control: screen readers pass it by.
        setAccessibleName(QString());
        hide();
        target->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Drawing the widget to find its colours may send it some of these events again.
        if (watched == m_target && !m_measuring) {
            switch (event->type()) {
            case QEvent::FocusIn:
                follow();
                break;
            case QEvent::FocusOut:
                hide();
                m_unfocused = bandColors();
                break;
            case QEvent::Show:
            case QEvent::Resize:
            case QEvent::PaletteChange:
            case QEvent::StyleChange:
                if (isVisible())
                    follow();
                else
                    m_unfocused = bandColors();
                break;
            default:
                break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setClipRegion(ring(rect(), RingWidth));
        painter.fillRect(rect(), m_color);
    }

private:
    // The colours the widget draws under the ring, the ring hidden.
    QSet<QRgb> bandColors()
    {
        m_measuring = true;
        const QImage under = m_target->grab().toImage();
        m_measuring = false;
        const int width = qMax(1, qRound(RingWidth * under.devicePixelRatio()));
        QSet<QRgb> pixels;
        for (const QRect &band : ring(under.rect(), width)) {
            for (int y = band.top(); y <= band.bottom(); ++y) {
                for (int x = band.left(); x <= band.right(); ++x)
                    pixels.insert(under.pixel(x, y));
            }
        }
        return pixels;
    }

    // Over the whole widget again, in a colour that stands out from what the widget draws under
    // the ring now and from what it drew there without the focus (a style may draw its own
    // faint mark).
    void follow()
    {
        hide();
        setGeometry(m_target->rect());
        QList<QColor> colors;
        for (const QRgb pixel : bandColors() + m_unfocused)
            colors.append(QColor::fromRgb(pixel));
        m_color =
            readableTint(m_target->palette().color(QPalette::Highlight), colors, GraphicContrast);
        raise();
        show();
    }

    QSet<QRgb> m_unfocused;
    bool m_measuring = false;
    QWidget *m_target;
    QColor m_color;
};
} // namespace

void showFocusRing(QWidget *widget)
{
    new FocusRing(widget);
}
