// SPDX-License-Identifier: GPL-3.0-or-later
#include "announcer.h"

#include "notifications.h"

#include <QPointer>
#include <utility>

// The default fallback is Wait, so until setFallback is called, a message the service refuses
// stays queued until retry().
Announcer::Announcer(Notifications &notifications, QObject *parent)
    : QObject(parent), m_notifications(notifications), m_fallback([] { return Fallback::Wait; })
{
    m_bound.setObjectName(QStringLiteral("AnnouncerBound"));
    m_bound.setSingleShot(true);
    m_bound.setInterval(AnswerBoundMs);
    // A timeout counts as a refusal of the current attempt. A real answer that arrives later finds
    // the step no longer Desktop and is ignored.
    connect(&m_bound, &QTimer::timeout, this, [this] {
        desktopAnswered(m_attempt, false,
                        QStringLiteral("pas de réponse en %1 ms").arg(m_bound.interval()));
    });
}

void Announcer::tell(const QString &key, const QString &title, const QString &text,
                     const QString &picture, Shown shown)
{
    // Searches from the newest entry, so a key already queued is updated in place rather than
    // queued twice.
    for (qsizetype i = m_queue.size() - 1; i >= 0; --i) {
        Message &message = m_queue[i];
        if (message.key != key)
            continue;
        // Same key, title and text means there is nothing new to tell; the new shown callback is
        // dropped.
        if (message.title == title && message.text == text)
            return;
        // The first message is on its way: the new text follows it.
        if (i == 0 && m_step != Step::Idle)
            break;
        // A waiting message of this key takes the new title, text, picture and shown callback, and
        // keeps its place in the queue.
        message = {key, title, text, picture, std::move(shown)};
        return;
    }
    m_queue.append({key, title, text, picture, std::move(shown)});
    if (m_step == Step::Idle)
        next();
}

void Announcer::retry()
{
    // Only a message parked in Waiting is tried again; in Desktop or Showing, the pending path
    // finishes on its own.
    if (m_step == Step::Waiting)
        fallBack();
}

void Announcer::next()
{
    if (m_queue.isEmpty()) {
        m_step = Step::Idle;
        return;
    }
    m_step = Step::Desktop;
    // Each send gets a new attempt number. The callback and the timer both compare it, so an
    // answer to an earlier send changes nothing.
    const quint64 attempt = ++m_attempt;
    m_bound.start();
    // A copy: the queue may change while the message is on its way.
    const Message message = m_queue.first();
    // The guard makes the callback do nothing if the announcer was destroyed before the service
    // answered.
    QPointer<Announcer> self(this);
    m_notifications.sendToDesktop(message.title, message.text, message.picture,
                                  [self, attempt](bool shown, const QString &why) {
                                      if (self)
                                          self->desktopAnswered(attempt, shown, why);
                                  });
}

// An answer that comes after the bound is over is no longer awaited: the message has gone
// another way (and may then be shown twice, never lost).
void Announcer::desktopAnswered(quint64 attempt, bool shown, const QString &why)
{
    if (attempt != m_attempt || m_step != Step::Desktop)
        return;
    m_bound.stop();
    if (shown) {
        done();
        return;
    }
    // No service at all is a desktop's own choice, not a fault to report.
    if (!why.isEmpty() && !m_reasonsSaid.contains(why)) {
        m_reasonsSaid.insert(why);
        qWarning("%s", qPrintable(QStringLiteral("Kelbo : le service de notification du bureau "
                                                 "n'a pas pris le message (%1) ; il passe par "
                                                 "l'icône ou la fenêtre.")
                                      .arg(why)));
    }
    fallBack();
}

void Announcer::fallBack()
{
    // Reached only with a message at the head of the queue: next() sent it, and it stays there
    // until done() takes it.
    const Message message = m_queue.first();
    switch (m_fallback()) {
    case Fallback::Balloon: {
        m_step = Step::Showing;
        // The balloon's callback carries this new attempt, so it completes the message only if
        // nothing else has moved on since.
        const quint64 attempt = ++m_attempt;
        QPointer<Announcer> self(this);
        m_notifications.showInTray(message.title, message.text, [self, attempt] {
            if (self && self->m_attempt == attempt && self->m_step == Step::Showing)
                self->done();
        });
        return;
    }
    case Fallback::Window:
        // With no window function set, Window ends in Waiting just as Wait does.
        if (!m_window)
            break;
        m_step = Step::Showing;
        m_window(message.key, message.title, message.text);
        // The window function returns once the message is shown, so the message is done at once.
        done();
        return;
    case Fallback::Wait:
        break;
    }
    m_step = Step::Waiting;
}

void Announcer::done()
{
    const Message message = m_queue.takeFirst();
    // The step is Idle before shown() runs, so a tell() from inside it sends at once; the check
    // below then avoids starting a second send.
    m_step = Step::Idle;
    if (message.shown)
        message.shown();
    if (m_step == Step::Idle)
        next();
}
