#include "shell/gtk/TerminationGtk.hpp"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib.h>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace tavrix::shell::gtk {

namespace {

constexpr std::array<int, 3> termination_signals{SIGTERM, SIGINT, SIGHUP};

// Shared with the signal handler, which may only touch lock-free atomics and call write().
std::atomic<int> g_received{0};
std::array<int, 2> g_loop_pipe{-1, -1};
std::array<int, 2> g_deadline_pipe{-1, -1};

// Main-thread state.
Platform* g_platform = nullptr;
std::atomic<std::int64_t> g_grace_ms{0};

const char* signal_name(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

void write_text(const char* text, std::size_t size) {
    (void)!::write(STDERR_FILENO, text, size);
}

// Wakes the main loop and starts the deadline. The deadline runs from the signal's arrival, so
// it holds even when the main loop is what is stuck; a second signal ends the process at once.
void on_signal(int signal) {
    int first = 0;
    if (!g_received.compare_exchange_strong(first, signal)) {
        static constexpr char message[] = "[shutdown] second signal; ending now\n";
        write_text(message, sizeof message - 1);
        ::_exit(128 + signal);
    }
    const char byte = 1;
    (void)!::write(g_loop_pipe[1], &byte, 1);
    (void)!::write(g_deadline_pipe[1], &byte, 1);
}

void deadline() {
    char byte = 0;
    while (::read(g_deadline_pipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(g_grace_ms.load()));
    static constexpr char message[] = "[shutdown] not finished in time; ending now\n";
    write_text(message, sizeof message - 1);
    ::_exit(128 + g_received.load());
}

gboolean on_woken(gint fd, GIOCondition /*condition*/, gpointer /*data*/) {
    char byte = 0;
    while (::read(fd, &byte, 1) > 0) {
    }
    const int signal = g_received.load();
    std::cerr << "[shutdown] " << signal_name(signal) << " received; quitting\n";
    if (g_platform != nullptr) {
        g_platform->exit(128 + signal);
    }
    return G_SOURCE_REMOVE;
}

bool make_pipes() {
    if (::pipe2(g_loop_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0 ||
        ::pipe2(g_deadline_pipe.data(), O_CLOEXEC) != 0) {
        return false;
    }
    // The handler must never block on a write.
    return ::fcntl(g_deadline_pipe[1], F_SETFL, O_NONBLOCK) == 0;
}

} // namespace

void watch_termination_signals(Platform& platform, std::chrono::milliseconds grace) {
    g_platform = &platform;
    g_grace_ms = grace.count();
    static std::once_flag installed;
    static bool ready = false;
    // Dispositions are the process's: installed once, whichever platform asks first.
    std::call_once(installed, [] {
        if (!make_pipes()) {
            std::cerr
                << "[shutdown] cannot watch termination signals; they end the process at once\n";
            return;
        }
        std::thread(deadline).detach();
        struct sigaction action{};
        action.sa_handler = on_signal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        for (const int signal : termination_signals) {
            sigaction(signal, &action, nullptr);
        }
        ready = true;
    });
    if (ready) {
        g_unix_fd_add(g_loop_pipe[0], G_IO_IN, on_woken, nullptr);
    }
}

} // namespace tavrix::shell::gtk
