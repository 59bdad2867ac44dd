// SPDX-License-Identifier: GPL-3.0-or-later
#include "modicone.h"

#include "ui/icons.h"
#include "ui/tooltips.h"

#include <QMenu>
#include <utility>

namespace
{
constexpr int BalloonMs = 10000;

} // namespace

// A tooltip too long ends with "…" after its last whole word, the whole within TipLength. A word
// so long that leaving it out would empty more than a quarter of the room (an address, a name
// without blanks) is cut inside instead, never between the two halves of a character beyond the
// Basic Multilingual Plane.
QString Modicone::fittingTip(const QString &tip)
{
    if (tip.size() <= Modicone::TipLength)
        return tip;
    qsizetype end = Modicone::TipLength - 1; // room for the ellipsis
    if (!tip.at(end).isSpace()) {
        qsizetype wordStart = end;
        while (wordStart > 0 && !tip.at(wordStart - 1).isSpace())
            --wordStart;
        if (end - wordStart <= Modicone::TipLength / 4)
            end = wordStart;
        else if (tip.at(end - 1).isHighSurrogate())
            --end;
    }
    while (end > 0 && tip.at(end - 1).isSpace())
        --end;
    return tip.left(end) + QChar(0x2026);
}

Modicone::Modicone(QObject *parent) : Modicone(&TrayPresence::current, defaultFrameNames(), parent)
{
    // The bus answers in the background: the first question goes now, and a tray waited for goes
    // in as soon as the answer says it is there, not at the next look.
    TrayPresence::current();
    TrayPresence::whenHostAnswers(this, [this] {
        if (isWaiting())
            look();
    });
}

Modicone::Modicone(std::function<TrayPresence::Kind()> trayKind, const QStringList &frameNames,
                   QObject *parent)
    : QObject(parent), m_trayKind(std::move(trayKind)), m_frameNames(frameNames)
{
    m_look.setObjectName(QStringLiteral("TrayLook"));
    m_look.setInterval(LookIntervalMs);
    connect(&m_look, &QTimer::timeout, this, &Modicone::look);
    m_grace.setObjectName(QStringLiteral("TrayGrace"));
    m_grace.setSingleShot(true);
    m_grace.setInterval(GraceMs);
    connect(&m_grace, &QTimer::timeout, this, &Modicone::trayMissing);
    m_balloon.setObjectName(QStringLiteral("TrayBalloon"));
    m_balloon.setSingleShot(true);
    m_balloon.setInterval(BalloonMs);
    connect(&m_balloon, &QTimer::timeout, this, &Modicone::showNextBalloon);
}

Modicone::~Modicone() = default;

QStringList Modicone::defaultFrameNames()
{
    return {QStringLiteral("candle1"), QStringLiteral("candle2"), QStringLiteral("candle3"),
            QStringLiteral("candle4")};
}

QString Modicone::trayToolTip(const QString &tip, TrayPresence::Kind kind)
{
    if (kind == TrayPresence::Kind::StatusNotifier)
        return tip.toHtmlEscaped();
    return plainToolTip(tip);
}

QSystemTrayIcon &Modicone::trayIcon()
{
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    // A double or middle click asks for nothing more than the click before it.
                    if (reason == QSystemTrayIcon::Trigger)
                        emit activated();
                    else if (reason == QSystemTrayIcon::Context)
                        emit menuRequested();
                });
        connect(m_icon.get(), &QSystemTrayIcon::messageClicked, this, [this] {
            m_balloon.stop();
            showNextBalloon();
        });
        if (m_menu)
            m_icon->setContextMenu(m_menu);
    }
    return *m_icon;
}

void Modicone::setContextMenu(QMenu *menu)
{
    m_menu = menu;
    if (m_icon)
        m_icon->setContextMenu(menu);
}

Modicone::Setup Modicone::setup(const QString &tip)
{
    QList<QIcon> frames;
    for (const QString &name : m_frameNames) {
        const QIcon icon = kelboIcon(name);
        if (icon.pixmap(32, 32).isNull())
            return Setup::FramesMissing;
        frames.append(icon);
    }
    if (frames.size() != IconFrameCount)
        return Setup::FramesMissing;
    m_frames = frames;
    m_tip = fittingTip(tip);
    m_frameIndex = 1;
    m_balloonTitle.clear();
    m_balloonText.clear();
    m_kind = m_trayKind();
    if (m_kind == TrayPresence::Kind::None) {
        m_look.start();
        m_grace.start();
        return Setup::Waiting;
    }
    putIn();
    return Setup::Done;
}

// Once a second while there is no tray; the icon goes in with the first tray seen.
void Modicone::look()
{
    m_kind = m_trayKind();
    if (m_kind == TrayPresence::Kind::None)
        return;
    m_look.stop();
    m_grace.stop();
    putIn();
    emit iconAdded();
}

void Modicone::putIn()
{
    trayIcon();
    add();
    m_setUp = true;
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
    if (m_frameIndex == 0 || m_kind == TrayPresence::Kind::None)
        return;
    QSystemTrayIcon &icon = trayIcon();
    icon.setIcon(frame(m_frameIndex));
    icon.setToolTip(trayToolTip(m_tip, m_kind));
    if (adding)
        icon.show();
}

// The tooltip follows every pass, also while the icon waits for a tray: it goes in with the
// latest one.
void Modicone::setTip(const QString &tip)
{
    if (m_frameIndex == 0)
        return;
    m_tip = fittingTip(tip);
    modify();
}

void Modicone::nextFrame()
{
    if (!m_setUp)
        return;
    m_frameIndex = m_frameIndex % IconFrameCount + 1;
    modify();
}

void Modicone::rest()
{
    if (!m_setUp)
        return;
    m_frameIndex = 1;
    modify();
}

void Modicone::remove()
{
    m_look.stop();
    m_grace.stop();
    if (m_icon)
        m_icon->hide();
}

void Modicone::showMessage(const QString &title, const QString &text, std::function<void()> shown)
{
    if (!m_setUp || !m_icon)
        return;
    m_balloons.append({title, text, std::move(shown)});
    if (!m_balloon.isActive())
        showNextBalloon();
}

void Modicone::showNextBalloon()
{
    if (m_balloons.isEmpty() || !m_icon)
        return;
    const Balloon balloon = m_balloons.takeFirst();
    m_balloonTitle = balloon.title;
    m_balloonText = balloon.text;
    m_icon->showMessage(m_balloonTitle, m_balloonText, QSystemTrayIcon::Information, BalloonMs);
    m_balloon.start();
    if (balloon.shown)
        balloon.shown();
}
