#pragma once

#include <functional>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

// Kelbo's icon in the system tray: the record of what the tray shows (tooltip and animation
// frame), the add and modify operations, and the tray's clicks turned into mouse codes.
class Modicone : public QObject
{
    Q_OBJECT

public:
    static constexpr int TipLength = 64;
    static constexpr int IconFrameCount = 4;

    // Mouse codes sent to the main window.
    static constexpr int MouseMove = 512;
    static constexpr int LeftButtonDown = 513;
    static constexpr int LeftButtonDoubleClick = 515;
    static constexpr int RightButtonDown = 516;
    static constexpr int MiddleButtonDown = 519;

    struct TrayRecord {
        QString szTip;     // the tooltip, filled with blanks or cut to TipLength characters
        int IconFrame = 0; // 1 to IconFrameCount; 0 while the record is still empty
    };

    enum class Setup {
        Done,
        FramesMissing, // the frames could not be loaded: nothing was sent to the tray
        NoTray,        // the desktop has no system tray to take the icon
    };

    // The real tray and the candle frames of the resources.
    explicit Modicone(QObject *parent = nullptr);
    // trayAvailable tells whether the desktop has a system tray; framePaths name the frames.
    Modicone(std::function<bool()> trayAvailable, const QStringList &framePaths,
             QObject *parent = nullptr);

    static QStringList defaultFramePaths();
    // A tooltip as the record keeps it.
    static QString recordTip(const QString &tip);
    // The tooltip text handed to the tray: the record's text without its padding, written so
    // that a text that looks like markup still shows as typed.
    static QString trayToolTip(const QString &szTip);

    bool trayAvailable() const { return m_trayAvailable(); }
    const TrayRecord &record() const { return m_record; }
    // IconState "E": the icon has been added.
    bool isSetUp() const { return m_setUp; }
    const QIcon &frame(int index) const { return m_frames.at(index - 1); }

    // Loads the frames, fills the record with frame 1 and tip, and adds the icon.
    Setup setup(const QString &tip);
    // Operation 0: shows the icon of the record; nothing while the record is empty.
    void add();
    // Operation 1: updates the icon and tooltip from the record.
    void modify();
    // A new tooltip, sent to the tray at once when the icon exists.
    void setTip(const QString &tip);
    // One animation step: the next frame, 1 after the last.
    void nextFrame();
    // Back to the resting icon, frame 1.
    void rest();
    // Takes the icon out of the tray, as the program ends.
    void remove();

    QSystemTrayIcon &trayIcon() { return m_icon; }

signals:
    // A mouse code of the icon: LeftButtonDown, RightButtonDown, ...
    void mouseMessage(int code);

private:
    void send(bool adding);

    std::function<bool()> m_trayAvailable;
    QStringList m_framePaths;
    QList<QIcon> m_frames;
    TrayRecord m_record;
    bool m_setUp = false;
    QSystemTrayIcon m_icon;
};
