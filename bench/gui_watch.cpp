// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a GUI program on the X display and watches the display for its window: prints the
// time from the process start to the map of the top-level window titled TITLE (at least 100
// pixels wide), then ends the program once it is idle and prints its CPU time and peak memory.
// With --until-hidden it waits for that window to be unmapped again first (Kelbo hiding into
// the tray) and also prints the CPU time used while the window was shown.
// The program's standard output is thrown away; its errors go to ours.
// Usage: gui_watch [--until-hidden] TITLE PROGRAM [ARGS...]
// Prints one line: shown_ms=… hidden_ms=… cpu_ms=… cpu_shown_ms=… peak_kib=…
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char **environ;

namespace
{
using Clock = std::chrono::steady_clock;

constexpr int MinimumWidth = 100;
constexpr auto WindowDeadline = std::chrono::seconds(60);
// The program counts as idle once its CPU time has not moved for this long.
constexpr auto IdleSpan = std::chrono::milliseconds(500);
constexpr auto IdleDeadline = std::chrono::seconds(5);

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// User and system CPU time of the whole process (all its threads), in clock ticks.
std::optional<long> cpuTicks(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return std::nullopt;
    // The fields after the command name, which is in parentheses: state is the 3rd field,
    // utime the 14th and stime the 15th.
    std::istringstream fields(line.substr(line.rfind(')') + 2));
    std::vector<std::string> f;
    for (std::string s; fields >> s;)
        f.push_back(s);
    if (f.size() < 13)
        return std::nullopt;
    return std::stol(f[11]) + std::stol(f[12]);
}

double ticksToMs(long ticks)
{
    return 1000.0 * double(ticks) / double(sysconf(_SC_CLK_TCK));
}

// The process's peak resident memory (VmHWM), in KiB.
long peakKib(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

std::string property(xcb_connection_t *c, xcb_window_t w, xcb_atom_t name)
{
    Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr),
        &std::free);
    if (!reply || reply->format != 8)
        return {};
    return std::string(static_cast<const char *>(xcb_get_property_value(reply.get())),
                       size_t(xcb_get_property_value_length(reply.get())));
}

// The child has exited; it is left to be reaped later.
bool ended(pid_t child)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
           info.si_pid == child;
}

struct Display {
    xcb_connection_t *c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t netWmName = XCB_ATOM_NONE;

    bool isTarget(xcb_window_t w, const std::string &title) const
    {
        std::string name = property(c, w, netWmName);
        if (name.empty())
            name = property(c, w, XCB_ATOM_WM_NAME);
        if (name != title)
            return false;
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr), &std::free);
        return geometry && geometry->width >= MinimumWidth;
    }

    // Waits for a map (or unmap) of a window that `matches` accepts, while the child runs.
    std::optional<xcb_window_t> waitFor(uint8_t type, pid_t child, auto matches) const
    {
        const auto deadline = Clock::now() + WindowDeadline;
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        while (Clock::now() < deadline) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(c)) {
                std::optional<xcb_window_t> window;
                const uint8_t got = event->response_type & 0x7f;
                if (got == type && type == XCB_MAP_NOTIFY)
                    window = reinterpret_cast<xcb_map_notify_event_t *>(event)->window;
                else if (got == type && type == XCB_UNMAP_NOTIFY)
                    window = reinterpret_cast<xcb_unmap_notify_event_t *>(event)->window;
                std::free(event);
                if (window && matches(*window))
                    return window;
            }
            if (xcb_connection_has_error(c) || ended(child))
                return std::nullopt;
            poll(&fd, 1, 50);
        }
        return std::nullopt;
    }
};

void waitUntilIdle(pid_t pid)
{
    const auto deadline = Clock::now() + IdleDeadline;
    auto last = cpuTicks(pid);
    auto stillSince = Clock::now();
    while (Clock::now() < deadline && Clock::now() - stillSince < IdleSpan) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto now = cpuTicks(pid);
        if (now != last) {
            last = now;
            stillSince = Clock::now();
        }
    }
}

// Stopped from outside, the watcher takes the program with it.
volatile sig_atomic_t watched = 0;

extern "C" void stopWatched(int)
{
    if (watched > 0)
        kill(watched, SIGKILL);
    _exit(1);
}

int fail(pid_t child, const char *what)
{
    std::fprintf(stderr, "gui_watch: %s\n", what);
    if (child > 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
    }
    return 1;
}
} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    const bool untilHidden = argc > 1 && std::strcmp(argv[1], "--until-hidden") == 0;
    if (untilHidden)
        ++first;
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: gui_watch [--until-hidden] TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string title = argv[first];

    Display x;
    int screenNumber = 0;
    x.c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(x.c))
        return fail(0, "cannot open the display");
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(x.c));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    x.root = screens.data->root;
    x.netWmName = atom(x.c, "_NET_WM_NAME");
    // Top-level windows are the root's children: their maps and unmaps are reported to us. The
    // round trip makes sure the server has taken the selection before the program starts.
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x.c, x.root, XCB_CW_EVENT_MASK, &mask);
    std::free(xcb_get_input_focus_reply(x.c, xcb_get_input_focus(x.c), nullptr));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, xcb_get_file_descriptor(x.c));
    const auto start = Clock::now();
    pid_t child = 0;
    const int spawned =
        posix_spawnp(&child, argv[first + 1], &actions, nullptr, argv + first + 1, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return fail(0, "cannot start the program");
    watched = child;
    std::signal(SIGTERM, stopWatched);
    std::signal(SIGINT, stopWatched);

    const auto shown =
        x.waitFor(XCB_MAP_NOTIFY, child, [&](xcb_window_t w) { return x.isTarget(w, title); });
    if (!shown)
        return fail(child, "the window did not show");
    const double shownMs = msSince(start);
    const long shownTicks = cpuTicks(child).value_or(0);

    double hiddenMs = 0;
    long hiddenTicks = shownTicks;
    if (untilHidden) {
        if (!x.waitFor(XCB_UNMAP_NOTIFY, child, [&](xcb_window_t w) { return w == *shown; }))
            return fail(child, "the window did not hide");
        hiddenMs = msSince(start);
        hiddenTicks = cpuTicks(child).value_or(0);
    }
    waitUntilIdle(child);
    const long peak = peakKib(child);
    kill(child, SIGTERM);
    rusage usage{};
    int status = 0;
    if (wait4(child, &status, 0, &usage) != child)
        return fail(0, "lost the program");
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    std::printf("shown_ms=%.1f hidden_ms=%.1f cpu_ms=%.1f cpu_shown_ms=%.1f peak_kib=%ld\n",
                shownMs, hiddenMs, 1000 * (seconds(usage.ru_utime) + seconds(usage.ru_stime)),
                ticksToMs(hiddenTicks - shownTicks), peak);
    xcb_disconnect(x.c);
    return 0;
}
