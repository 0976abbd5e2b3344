#include "shell/gtk/TerminationGtk.hpp"

#include <array>
#include <csignal>
#include <glib-unix.h>
#include <glib.h>
#include <iostream>
#include <thread>
#include <unistd.h>

namespace tavrix::shell::gtk {

namespace {

struct Watch {
    Platform* platform = nullptr;
    std::chrono::milliseconds grace{};
    std::array<guint, 3> sources{};
    bool stopping = false;
};

struct Source {
    Watch* watch;
    int signal;
    std::size_t index;
};

constexpr std::array<int, 3> termination_signals{SIGTERM, SIGINT, SIGHUP};

const char* signal_name(int signal) {
    switch (signal) {
    case SIGTERM:
        return "SIGTERM";
    case SIGINT:
        return "SIGINT";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "signal";
    }
}

// Runs off the main loop, which may be what is stuck.
void end_after(std::chrono::milliseconds grace, int code) {
    std::thread([grace, code] {
        std::this_thread::sleep_for(grace);
        static constexpr char message[] = "[shutdown] not finished in time; ending now\n";
        (void)!::write(STDERR_FILENO, message, sizeof message - 1);
        ::_exit(code);
    }).detach();
}

gboolean on_signal(gpointer data) {
    auto* source = static_cast<Source*>(data);
    Watch& watch = *source->watch;
    if (watch.stopping) {
        return G_SOURCE_REMOVE;
    }
    watch.stopping = true;
    const int code = 128 + source->signal;
    std::cerr << "[shutdown] " << signal_name(source->signal) << " received; quitting\n";
    // Removing the last watch of a signal gives it back its default action, so a second signal
    // ends the process at once instead of waiting for this shutdown.
    for (std::size_t i = 0; i < watch.sources.size(); ++i) {
        if (i != source->index && watch.sources[i] != 0) {
            g_source_remove(watch.sources[i]);
        }
        watch.sources[i] = 0;
    }
    end_after(watch.grace, code);
    watch.platform->exit(code);
    return G_SOURCE_REMOVE;
}

} // namespace

void watch_termination_signals(Platform& platform, std::chrono::milliseconds grace) {
    static Watch watch;
    static std::array<Source, termination_signals.size()> sources{};
    watch.platform = &platform;
    watch.grace = grace;
    watch.stopping = false;
    for (std::size_t i = 0; i < termination_signals.size(); ++i) {
        sources[i] = Source{&watch, termination_signals[i], i};
        watch.sources[i] = g_unix_signal_add(termination_signals[i], on_signal, &sources[i]);
    }
}

} // namespace tavrix::shell::gtk
