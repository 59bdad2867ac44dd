#include "modicone.h"

#include <QTextDocument>

namespace
{
int codeOf(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger:
        return Modicone::LeftButtonDown;
    case QSystemTrayIcon::Context:
        return Modicone::RightButtonDown;
    case QSystemTrayIcon::DoubleClick:
        return Modicone::LeftButtonDoubleClick;
    case QSystemTrayIcon::MiddleClick:
        return Modicone::MiddleButtonDown;
    case QSystemTrayIcon::Unknown:
        break;
    }
    return Modicone::MouseMove;
}
} // namespace

Modicone::Modicone(QObject *parent)
    : Modicone(&QSystemTrayIcon::isSystemTrayAvailable, defaultFramePaths(), parent)
{
}

Modicone::Modicone(std::function<bool()> trayAvailable, const QStringList &framePaths,
                   QObject *parent)
    : QObject(parent), m_trayAvailable(std::move(trayAvailable)), m_framePaths(framePaths),
      m_icon(this)
{
    connect(
        &m_icon, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { emit mouseMessage(codeOf(reason)); });
}

QStringList Modicone::defaultFramePaths()
{
    return {QStringLiteral(":/candle1.svg"), QStringLiteral(":/candle2.svg"),
            QStringLiteral(":/candle3.svg"), QStringLiteral(":/candle4.svg")};
}

QString Modicone::recordTip(const QString &tip)
{
    return tip.left(TipLength).leftJustified(TipLength, u' ');
}

QString Modicone::trayToolTip(const QString &szTip)
{
    // The padding is the record's; shown, it would only widen the tooltip.
    qsizetype end = szTip.size();
    while (end > 0 && szTip.at(end - 1) == u' ')
        --end;
    const QString text = szTip.left(end);
    // Tooltips are shown as rich text when they look like markup: such a text is escaped, and
    // kept on one line as a plain tooltip is.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

Modicone::Setup Modicone::setup(const QString &tip)
{
    QList<QIcon> frames;
    for (const QString &path : m_framePaths) {
        const QIcon icon(path);
        if (icon.pixmap(32, 32).isNull())
            return Setup::FramesMissing;
        frames.append(icon);
    }
    if (frames.size() != IconFrameCount)
        return Setup::FramesMissing;
    m_frames = frames;
    m_record = TrayRecord{recordTip(tip), 1};
    if (!trayAvailable())
        return Setup::NoTray;
    add();
    m_setUp = true;
    return Setup::Done;
}

void Modicone::add()
{
    send(true);
}

void Modicone::modify()
{
    send(false);
}

void Modicone::send(bool adding)
{
    if (m_record.IconFrame == 0)
        return;
    m_icon.setIcon(frame(m_record.IconFrame));
    m_icon.setToolTip(trayToolTip(m_record.szTip));
    if (adding)
        m_icon.show();
}

void Modicone::setTip(const QString &tip)
{
    if (!m_setUp)
        return;
    m_record.szTip = recordTip(tip);
    modify();
}

void Modicone::nextFrame()
{
    if (!m_setUp)
        return;
    m_record.IconFrame = m_record.IconFrame % IconFrameCount + 1;
    modify();
}

void Modicone::rest()
{
    if (!m_setUp)
        return;
    m_record.IconFrame = 1;
    modify();
}

void Modicone::remove()
{
    m_icon.hide();
}
