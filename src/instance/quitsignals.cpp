// SPDX-License-Identifier: GPL-3.0-or-later
#include "quitsignals.h"

#include <cerrno>
#include <csignal>
#include <iterator>
#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
// The handler may only do what is safe in a signal handler: write one byte to a socket that the
// event loop watches.
int pipeEnds[2] = {-1, -1};
// These are the signals that ask for a quit; previous holds each one's former action at the same
// index, so the destructor can put it back.
constexpr int Handled[] = {SIGTERM, SIGHUP, SIGINT};
struct sigaction previous[std::size(Handled)];

extern "C" void onSignal(int number)
{
    // errno is saved and restored because write may change it under the code the signal
    // interrupted.
    const int saved = errno;
    const char byte = static_cast<char>(number);
    // The socket is non-blocking, so when its buffer is full the byte is dropped and the handler
    // never blocks.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[0], &byte, 1);
    errno = saved;
}
} // namespace

QuitSignals::QuitSignals(QObject *parent) : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0) {
        qWarning("kelbo: cannot watch for the end of the session: socketpair failed");
        return;
    }
    m_notifier = new QSocketNotifier(pipeEnds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte = 0;
        // One activation may cover several signals: reading until the non-blocking read fails
        // emits each one in order.
        while (::read(pipeEnds[1], &byte, 1) == 1)
            emit quitRequested(byte);
    });
    struct sigaction action {
    };
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        ::sigaction(Handled[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    // A failed socketpair left no notifier and no handlers, so there is nothing to undo.
    if (!m_notifier)
        return;
    for (std::size_t i = 0; i < std::size(Handled); ++i)
        ::sigaction(Handled[i], &previous[i], nullptr);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}
