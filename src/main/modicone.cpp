// SPDX-License-Identifier: GPL-3.0-or-later
#include "modicone.h"

#include "ui/icons.h"
#include "ui/tooltips.h"

#include <QMenu>
#include <utility>

namespace
{
// Maps each activation reason to a mouse message code; Unknown becomes MouseMove.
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

// How long each balloon stays up, and the gap before the next queued balloon.
constexpr int BalloonMs = 10000;

// A tooltip too long for the record ends with "…" after its last whole word, the whole within
// the record's length. A word so long that leaving it out would empty more than a quarter of the
// room (an address, a name without blanks) is cut inside instead, never between the two halves
// of a character beyond the Basic Multilingual Plane.
QString fittingTip(const QString &tip)
{
    if (tip.size() <= Modicone::TipLength)
        return tip;
    // The cut starts at TipLength - 1, so the text plus the ellipsis is at most TipLength
    // characters.
    qsizetype end = Modicone::TipLength - 1; // room for the ellipsis
    if (!tip.at(end).isSpace()) {
        qsizetype wordStart = end;
        while (wordStart > 0 && !tip.at(wordStart - 1).isSpace())
            --wordStart;
        // A cut word is dropped whole when at most a quarter of TipLength of it lies before the
        // cut; otherwise the cut stays inside the word.
        if (end - wordStart <= Modicone::TipLength / 4)
            end = wordStart;
        else if (tip.at(end - 1).isHighSurrogate())
            --end;
    }
    // Trailing blanks are trimmed so the ellipsis follows the last word directly.
    while (end > 0 && tip.at(end - 1).isSpace())
        --end;
    return tip.left(end) + QChar(0x2026);
}
} // namespace

// Delegates with the live tray detection and the four candle frame names.
Modicone::Modicone(QObject *parent) : Modicone(&TrayPresence::current, defaultFrameNames(), parent)
{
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
    // When no tray appears within the grace period, trayMissing fires while the periodic look goes
    // on.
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

QString Modicone::recordTip(const QString &tip)
{
    // The record's tip is always exactly TipLength characters: cut by fittingTip when too long,
    // padded with spaces when short.
    return fittingTip(tip).leftJustified(TipLength, u' ');
}

QString Modicone::trayToolTip(const QString &szTip, TrayPresence::Kind kind)
{
    // The padding is the record's; shown, it would only widen the tooltip.
    qsizetype end = szTip.size();
    while (end > 0 && szTip.at(end - 1) == u' ')
        --end;
    const QString text = szTip.left(end);
    // For a StatusNotifier tray the text is HTML-escaped; other trays get plainToolTip's form.
    if (kind == TrayPresence::Kind::StatusNotifier)
        return text.toHtmlEscaped();
    return plainToolTip(text);
}

QSystemTrayIcon &Modicone::trayIcon()
{
    // The icon is made on first use and wired once; a menu set before then is attached here.
    if (!m_icon) {
        m_icon = std::make_unique<QSystemTrayIcon>();
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) {
                    emit mouseMessage(codeOf(reason));
                });
        // Clicking a balloon ends its wait and brings up the next queued one at once.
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
        // A frame that renders no 32-pixel image, or a frame count other than IconFrameCount,
        // stops setup before any state changes.
        if (icon.pixmap(32, 32).isNull())
            return Setup::FramesMissing;
        frames.append(icon);
    }
    if (frames.size() != IconFrameCount)
        return Setup::FramesMissing;
    m_frames = frames;
    // A frame of 1 lets send and setTip act; they do nothing while the frame is 0.
    m_record = TrayRecord{recordTip(tip), 1, QString(), QString()};
    m_kind = m_trayKind();
    // With no tray yet, look polls for one and the grace timer runs; the icon itself is not
    // created now.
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
    // Nothing goes to the tray before setup or while no tray is known.
    if (m_record.IconFrame == 0 || m_kind == TrayPresence::Kind::None)
        return;
    QSystemTrayIcon &icon = trayIcon();
    icon.setIcon(frame(m_record.IconFrame));
    icon.setToolTip(trayToolTip(m_record.szTip, m_kind));
    // Only adding shows the icon; later updates change just the image and the tooltip.
    if (adding)
        icon.show();
}

// The record follows every pass, also while the icon waits for a tray: it goes in with the
// latest tooltip.
void Modicone::setTip(const QString &tip)
{
    if (m_record.IconFrame == 0)
        return;
    m_record.szTip = recordTip(tip);
    modify();
}

void Modicone::nextFrame()
{
    // Frame changes do nothing until the icon has gone into a tray.
    if (!m_setUp)
        return;
    // Cycles through 1 to IconFrameCount: with four frames, 4 % 4 + 1 gives 1 and 2 % 4 + 1 gives
    // 3.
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
    // Also stops waiting for a tray, so an icon removed before a tray came is not put in later.
    m_look.stop();
    m_grace.stop();
    if (m_icon)
        m_icon->hide();
}

void Modicone::showMessage(const QString &title, const QString &text, std::function<void()> shown)
{
    // Balloons asked for before the icon is in a tray are dropped, and their shown callback never
    // runs.
    if (!m_setUp || !m_icon)
        return;
    m_balloons.append({title, text, std::move(shown)});
    // While a balloon's timer runs, the new balloon queues; it comes up when the timer ends or the
    // current balloon is clicked.
    if (!m_balloon.isActive())
        showNextBalloon();
}

void Modicone::showNextBalloon()
{
    if (m_balloons.isEmpty() || !m_icon)
        return;
    const Balloon balloon = m_balloons.takeFirst();
    m_record.szInfoTitle = balloon.title;
    m_record.szInfo = balloon.text;
    m_icon->showMessage(m_record.szInfoTitle, m_record.szInfo, QSystemTrayIcon::Information,
                        BalloonMs);
    // shown runs as soon as the balloon has been asked for, not when it closes.
    m_balloon.start();
    if (balloon.shown)
        balloon.shown();
}
