/*
 * Lets an outside program drive the running application over a Unix socket, one JSON object per
 * line each way. `install_test_control` opens the socket, `on_incoming` makes a session for each
 * client, and from then on `read_next`, `on_line`, `handle` and `send` form a loop in which a
 * request is answered before the next line is read. A session therefore has one asynchronous step
 * pending at a time, a read or a script evaluation, and its callback carries the raw session
 * pointer. The callbacks run on the main loop and need no locking.
 */
#include "shell/gtk/TestControlGtk.hpp"

#include "shell/gtk/GLibPtr.hpp"
#include "shell/gtk/WindowGtk.hpp"

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unistd.h>

namespace tavrix::shell::gtk {

namespace {

using nlohmann::json;

// Made once by `install_test_control` and not freed, because the service's signal and the run
// event listener both keep the raw pointer.
struct Control {
    Application* app = nullptr;
    GSocketService* service = nullptr;
    std::string path;
    bool closed = false;
};

// An ending process stops listening and removes its socket file, so a client never connects to a
// listener that is about to vanish (the restart after an update replaces the image and the
// kernel would close it under a waiting client) or to a file nobody listens on.
void close_listener(Control* control) {
    // A repeated exit event must do nothing: a second unlink could remove a socket file that a
    // successor has since created at the same path.
    if (control->closed) {
        return;
    }
    control->closed = true;
    g_socket_service_stop(control->service);
    g_socket_listener_close(G_SOCKET_LISTENER(control->service));
    unlink(control->path.c_str());
}

// One client. It is deleted only from `on_line`, when no read or evaluation that carries its
// pointer is pending.
struct Session {
    Control* control = nullptr;
    GObjectPtr<GSocketConnection> connection;
    GObjectPtr<GDataInputStream> input;
};

void read_next(Session* session);

void close_session(Session* session) {
    delete session;
}

// Ends a request: writes the reply and asks for the next line, so each path through `handle` must
// reach it exactly once. The stream allows no second read while one is pending. `dump` without
// indentation escapes line breaks inside strings, which keeps a reply on one line. The write's
// result is ignored; a client that has gone shows up in the read that follows.
void send(Session* session, const json& reply) {
    const std::string line = reply.dump() + "\n";
    GOutputStream* out = g_io_stream_get_output_stream(G_IO_STREAM(session->connection.get()));
    g_output_stream_write_all(out, line.data(), line.size(), nullptr, nullptr, nullptr);
    read_next(session);
}

// Null when there is no such window or it is not a `WindowGtk`, so callers test the result before
// use.
WindowGtk* main_window(Control* control) {
    return dynamic_cast<WindowGtk*>(control->app->window("main"));
}

struct EvalCall {
    Session* session;
};

void on_eval_done(GObject* source, GAsyncResult* result, gpointer data) {
    // Takes the call back from the raw pointer given to WebKit, so it is freed on every return.
    std::unique_ptr<EvalCall> call(static_cast<EvalCall*>(data));
    ErrorOut error;
    const auto value = adopt(webkit_web_view_call_async_javascript_function_finish(
        WEBKIT_WEB_VIEW(source), result, error.out()));
    if (!value) {
        send(call->session, {{"ok", false}, {"error", error.message("failed")}});
        return;
    }
    // A script that returns nothing answers with null, since undefined has no JSON form.
    json answer = nullptr;
    if (!jsc_value_is_undefined(value.get())) {
        if (const auto text = adopt(jsc_value_to_json(value.get(), 0))) {
            answer = json::parse(text.get(), nullptr, false);
        }
    }
    send(call->session, {{"ok", true}, {"value", answer}});
}

// Runs one request. A line that is not a JSON object leaves `op` empty and ends at the unknown
// operation reply; past a matching `op`, the request is known to be an object and its fields can
// be read. The operations that need the main window end there too when it is missing, except
// `window`, which answers null.
void handle(Session* session, const std::string& line) {
    const json request = json::parse(line, nullptr, false);
    const std::string op = request.is_object() ? request.value("op", "") : "";
    WindowGtk* window = main_window(session->control);
    if (op == "eval" && window != nullptr) {
        // The script is the body of an async function, so it needs `return` to give a value:
        // `return 1 + 1` is answered with `{"ok":true,"value":2}`. The reply comes from
        // `on_eval_done`, and until then no further line of this session is read.
        const std::string script = request.value("script", "");
        webkit_web_view_call_async_javascript_function(
            window->gtk_web_view().native(), script.c_str(), static_cast<gssize>(script.size()),
            nullptr, nullptr, nullptr, nullptr, on_eval_done, new EvalCall{session});
        return;
    }
    if (op == "window") {
        if (window == nullptr) {
            send(session, {{"ok", true}, {"value", nullptr}});
            return;
        }
        const WindowState state = window->state();
        json value = {{"title", state.title},
                      {"visible", state.visible},
                      {"minimized", state.minimized},
                      {"focused", state.focused},
                      {"width", state.inner_size.width},
                      {"height", state.inner_size.height},
                      {"url", window->web_view().url()},
                      {"mapped_at_us", window->first_mapped_at()}};
        if (GdkPixbuf* icon = gtk_window_get_icon(window->native())) {
            value["icon"] = {{"width", gdk_pixbuf_get_width(icon)},
                             {"height", gdk_pixbuf_get_height(icon)}};
        } else {
            value["icon"] = nullptr;
        }
#ifdef GDK_WINDOWING_X11
        // The key is present only on X11 and once the widget has its GDK window; elsewhere the
        // client finds no `xid` at all.
        if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window->native()));
            gdk_window != nullptr && GDK_IS_X11_WINDOW(gdk_window)) {
            value["xid"] = static_cast<unsigned long>(gdk_x11_window_get_xid(gdk_window));
        }
#endif
        send(session, {{"ok", true}, {"value", value}});
        return;
    }
    if (op == "close" && window != nullptr) {
        gtk_window_close(window->native());
        send(session, {{"ok", true}, {"value", nullptr}});
        return;
    }
    if (op == "minimize" && window != nullptr) {
        gtk_window_iconify(window->native());
        send(session, {{"ok", true}, {"value", nullptr}});
        return;
    }
    if (op == "hide" && window != nullptr) {
        (void)window->hide();
        send(session, {{"ok", true}, {"value", nullptr}});
        return;
    }
    if (op == "exit") {
        // Answered first, while the main loop and the connection are certain to be there still.
        send(session, {{"ok", true}, {"value", nullptr}});
        session->control->app->exit(request.value("code", 0));
        return;
    }
    if (op == "stall") {
        // Blocks the main loop after answering: what a hung handler looks like from outside.
        send(session, {{"ok", true}, {"value", nullptr}});
        g_usleep(static_cast<gulong>(request.value("seconds", 1)) * G_USEC_PER_SEC);
        return;
    }
    if (op == "pid") {
        send(session, {{"ok", true}, {"value", static_cast<long>(getpid())}});
        return;
    }
    send(session, {{"ok", false}, {"error", "unknown operation: " + op}});
}

void on_line(GObject* /*source*/, GAsyncResult* result, gpointer data) {
    auto* session = static_cast<Session*>(data);
    gsize length = 0;
    const auto line = adopt(
        g_data_input_stream_read_line_finish_utf8(session->input.get(), result, &length, nullptr));
    // Null stands for the end of the stream as well as a read error, and both end the session. An
    // empty line is not null and gets an error reply.
    if (!line) {
        close_session(session);
        return;
    }
    handle(session, std::string{line.get(), length});
}

void read_next(Session* session) {
    g_data_input_stream_read_line_async(session->input.get(), G_PRIORITY_DEFAULT, nullptr, on_line,
                                        session);
}

gboolean on_incoming(GSocketService* /*service*/, GSocketConnection* connection,
                     GObject* /*source*/, gpointer data) {
    // The connection is lent to the handler; the session keeps it open.
    auto* session = new Session{static_cast<Control*>(data), retain(connection), nullptr};
    session->input =
        adopt(g_data_input_stream_new(g_io_stream_get_input_stream(G_IO_STREAM(connection))));
    read_next(session);
    return TRUE;
}

} // namespace

void install_test_control(Application& app) {
    const char* path = g_getenv("TAVRIX_TEST_CONTROL");
    if (path == nullptr || *path == '\0') {
        return;
    }
    auto* control = new Control{&app, g_socket_service_new(), path};
    // A socket file left by an earlier process would make the bind fail with the address in use.
    unlink(path);
    const auto address = adopt(g_unix_socket_address_new(path));
    ErrorOut error;
    if (g_socket_listener_add_address(G_SOCKET_LISTENER(control->service), address.get(),
                                      G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, nullptr,
                                      nullptr, error.out()) == FALSE) {
        std::cerr << "test control: " << error.message() << '\n';
    }
    g_signal_connect(control->service, "incoming", G_CALLBACK(on_incoming), control);
    g_socket_service_start(control->service);
    app.add_run_event_listener([control](Application&, const RunEvent& event) {
        if (std::holds_alternative<ExitEvent>(event)) {
            close_listener(control);
        }
    });
}

} // namespace tavrix::shell::gtk
