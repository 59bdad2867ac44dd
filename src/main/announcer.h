// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

class Notifications;

// The one home of what Kelbo tells the user besides its lists (today's reminders, what fell
// while no pass ran, conflict copies, a failed sync). A message goes to the desktop's
// notification service; when the service is absent, cannot start, answers an error or does not
// answer within AnswerBoundMs, it goes to the tray icon's balloon, or to the window when there is
// no tray to show it. It counts as told only once it has been shown: the service took it, the
// balloon came up or the window's box did. Messages go one at a time, in order.
class Announcer : public QObject
{
    Q_OBJECT

public:
    // How long the notification service has to take a message.
    static constexpr int AnswerBoundMs = 5000;

    // Where a message goes when the notification service did not take it.
    enum class Fallback {
        Balloon, // the tray icon's balloon
        Window,  // the window, there is no tray to show it
        Wait,    // neither yet (a tray may still come): retry() tries again
    };
    using Shown = std::function<void()>;

    explicit Announcer(Notifications &notifications, QObject *parent = nullptr);

    // Which fallback is open now; by default, none yet.
    void setFallback(std::function<Fallback()> fallback) { m_fallback = std::move(fallback); }
    // How the window shows the message told under key; it returns once the message has been
    // shown.
    void setWindow(
        std::function<void(const QString &key, const QString &title, const QString &text)> show)
    {
        m_window = std::move(show);
    }
    // For tests: a shorter wait for the service.
    void setAnswerBound(int ms) { m_bound.setInterval(ms); }

    // Tells text under title, with the picture named `picture` (ui/icons.h); shown() runs once it
    // has been shown. A message of the same key still waiting takes the new text and picture
    // instead; one of the same key and text already on its way is not told twice.
    void tell(const QString &key, const QString &title, const QString &text, const QString &picture,
              Shown shown = {});

    // A way to show a waiting message may have opened (the tray icon went in, or the tray is
    // given up): the message waiting for one goes on.
    void retry();

    // Nothing waits to be told.
    bool idle() const { return m_queue.isEmpty(); }

private:
    struct Message {
        QString key;
        QString title;
        QString text;
        QString picture;
        Shown shown;
    };
    enum class Step { Idle, Desktop, FallingBack, Waiting, Showing };

    void next();
    void desktopAnswered(quint64 attempt, bool shown, const QString &why);
    void fallBack();
    void done();

    Notifications &m_notifications;
    std::function<Fallback()> m_fallback;
    std::function<void(const QString &, const QString &, const QString &)> m_window;
    QList<Message> m_queue; // the first is on its way unless the step is Idle
    Step m_step = Step::Idle;
    quint64 m_attempt = 0; // tells a late answer of the service from the one awaited
    QTimer m_bound{this};
    QSet<QString> m_reasonsSaid; // why the service failed, said once each on stderr
};
