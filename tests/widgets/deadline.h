// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Ends the test program with a failure, naming the call, when a call does not return in time: a
// call that loops for ever would otherwise hold the whole suite until CTest's own timeout, and
// say nothing of what hung.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

class Deadline
{
public:
    explicit Deadline(std::chrono::milliseconds limit)
        : m_limit(limit), m_watch([this] { watch(); })
    {
    }

    ~Deadline()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_changed.notify_one();
        m_watch.join();
    }

    Deadline(const Deadline &) = delete;
    Deadline &operator=(const Deadline &) = delete;

    // The call about to be made: it has the whole limit from now on.
    void start(const QString &call)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_call = call.toUtf8();
            ++m_calls;
        }
        m_changed.notify_one();
    }

private:
    void watch()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            const unsigned long seen = m_calls;
            if (!m_changed.wait_for(lock, m_limit, [&] { return m_finished || m_calls != seen; })) {
                std::fprintf(stderr, "FAIL!  : %s did not return within %lld ms\n",
                             m_call.constData(), static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::_Exit(EXIT_FAILURE);
            }
            if (m_finished)
                return;
        }
    }

    const std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_call = "the first call";
    unsigned long m_calls = 0;
    bool m_finished = false;
    std::thread m_watch;
};
