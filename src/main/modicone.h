// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "traypresence.h"

#include <functional>
#include <memory>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

class QMenu;

// Kelbo's icon in the system tray, over QSystemTrayIcon: it keeps what the icon shows (the tray
// record), puts the icon in or updates it from that record, and turns the tray's clicks into the
// mouse codes the main window acts on. When the desktop has no tray yet (a panel that starts after
// Kelbo), the icon waits and goes in as soon as a tray appears.
class Modicone : public QObject
{
    Q_OBJECT

public:
    static constexpr int TipLength = 64;
    static constexpr int IconFrameCount = 4;
    // How long Kelbo waits at start for a tray before it says there is none; it goes on looking
    // afterwards, once a second, until the icon is in.
    static constexpr int GraceMs = 30000;
    static constexpr int LookIntervalMs = 1000;

    // Mouse codes sent to the main window.
    static constexpr int MouseMove = 512;
    static constexpr int LeftButtonDown = 513;
    static constexpr int LeftButtonDoubleClick = 515;
    static constexpr int RightButtonDown = 516;
    static constexpr int MiddleButtonDown = 519;

    // What the icon shows, kept between updates so that a tray that appears later, or a frame
    // step, sends the same tooltip and picture.
    struct TrayRecord {
        QString szTip;     // the tooltip in TipLength characters: cut with "…" or blank-filled
        int IconFrame = 0; // the candle picture shown, 1 to IconFrameCount; 0 before the set-up
        // The title and text of the balloon up now, or of the last one shown.
        QString szInfoTitle;
        QString szInfo;
    };

    enum class Setup {
        Done,
        FramesMissing, // the frames could not be loaded: nothing was sent to the tray
        Waiting,       // no tray yet: iconAdded() or, after the grace, trayMissing() follows
    };

    // The real tray and the candle frames of the resources.
    explicit Modicone(QObject *parent = nullptr);
    // trayKind tells which tray the desktop has now; frameNames name the frames (ui/icons.h).
    Modicone(std::function<TrayPresence::Kind()> trayKind, const QStringList &frameNames,
             QObject *parent = nullptr);
    ~Modicone() override;

    static QStringList defaultFrameNames();
    // A tooltip as the record keeps it: cut after a whole word with "…" when it is longer than
    // TipLength, then filled with blanks to TipLength.
    static QString recordTip(const QString &tip);
    // The tooltip text handed to the tray: the record's text without its padding, written so
    // that a text that looks like markup still shows as typed. A StatusNotifierItem host reads
    // the text as markup: there every text is escaped.
    static QString trayToolTip(const QString &szTip, TrayPresence::Kind kind);

    bool trayAvailable() const { return m_trayKind() != TrayPresence::Kind::None; }
    // The tray the icon went to; None until it is in.
    TrayPresence::Kind kind() const { return m_kind; }
    const TrayRecord &record() const { return m_record; }
    // The icon has been put in a tray.
    bool isSetUp() const { return m_setUp; }
    // Set up without a tray, and still looking for one.
    bool isWaiting() const { return m_look.isActive(); }
    const QIcon &frame(int index) const { return m_frames.at(index - 1); }

    // The menu of the icon, drawn by the tray (a DBusMenu for a StatusNotifierItem host, Qt's
    // own pop-up on XEmbed).
    void setContextMenu(QMenu *menu);
    // The time the set-up waits for a tray before trayMissing(); for tests.
    void setGrace(int ms) { m_grace.setInterval(ms); }

    // Loads the frames and fills the record with frame 1 and tip; adds the icon when there is a
    // tray, otherwise waits for one.
    Setup setup(const QString &tip);
    // Puts the icon, as the record describes it, into the tray; nothing while the record is
    // empty.
    void add();
    // Updates the icon in the tray (picture and tooltip) from the record.
    void modify();
    // A new tooltip, sent to the tray at once when the icon exists.
    void setTip(const QString &tip);
    // One animation step: the next frame, 1 after the last.
    void nextFrame();
    // Back to the resting icon, frame 1.
    void rest();
    // Takes the icon out of the tray, as the program ends.
    void remove();
    // A message from the icon (the tray's balloon); nothing while the icon is not in. A balloon
    // shown over another would take its place at once: a message that comes while one is up
    // waits until that one has had its time or was clicked away. shown() runs once it is up.
    void showMessage(const QString &title, const QString &text, std::function<void()> shown = {});

    // The icon, made on first use. Kelbo makes it only once a tray is there: Qt chooses the way
    // to the tray when the icon is made.
    QSystemTrayIcon &trayIcon();

signals:
    // A mouse code of the icon: LeftButtonDown, RightButtonDown, ...
    void mouseMessage(int code);
    // The icon went into a tray that appeared after the set-up.
    void iconAdded();
    // The grace is over and there is still no tray.
    void trayMissing();

private:
    void send(bool adding);
    void look();
    void putIn();
    void showNextBalloon();

    std::function<TrayPresence::Kind()> m_trayKind;
    QStringList m_frameNames;
    QList<QIcon> m_frames;
    TrayRecord m_record;
    bool m_setUp = false;
    TrayPresence::Kind m_kind = TrayPresence::Kind::None;
    QPointer<QMenu> m_menu;
    QTimer m_look;
    QTimer m_grace;
    QTimer m_balloon{this}; // runs while a balloon is up
    struct Balloon {
        QString title;
        QString text;
        std::function<void()> shown;
    };
    QList<Balloon> m_balloons; // the messages waiting
    std::unique_ptr<QSystemTrayIcon> m_icon;
};
