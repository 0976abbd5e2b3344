#include "shell/gtk/PlatformGtk.hpp"

#include "shell/gtk/GLibPtr.hpp"
#include "shell/gtk/GtkBackend.hpp"
#include "shell/gtk/TerminationGtk.hpp"
#include "shell/gtk/WindowGtk.hpp"

#include <string>

namespace tavrix::shell::gtk {

namespace {

std::string user_dir(const char* base, const std::string& identifier) {
    return take_string(g_build_filename(base, identifier.c_str(), nullptr));
}

gboolean run_task(gpointer data) {
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) {
    delete static_cast<std::function<void()>*>(data);
}

void quit_action(GSimpleAction* /*action*/, GVariant* /*parameter*/, gpointer self) {
    static_cast<Platform*>(self)->exit(0);
}

// The token of the launch whose activate or open signal is being emitted. The launcher hands it
// to the launched process, which forwards it to this instance in the platform data.
std::string g_activation_token;
GApplicationClass* g_parent_class = nullptr;

void before_emit(GApplication* app, GVariant* platform_data) {
    g_activation_token.clear();
    const char* token = nullptr;
    if (g_variant_lookup(platform_data, "activation-token", "&s", &token) == FALSE) {
        g_variant_lookup(platform_data, "desktop-startup-id", "&s", &token);
    }
    if (token != nullptr && g_utf8_validate(token, -1, nullptr) != FALSE) {
        g_activation_token = token;
    }
    g_parent_class->before_emit(app, platform_data);
}

void after_emit(GApplication* app, GVariant* platform_data) {
    // A token serves the launch it came with only; a later show must not reuse it.
    g_activation_token.clear();
    g_parent_class->after_emit(app, platform_data);
}

void application_class_init(gpointer klass, gpointer /*data*/) {
    g_parent_class = G_APPLICATION_CLASS(g_type_class_peek_parent(klass));
    G_APPLICATION_CLASS(klass)->before_emit = before_emit;
    G_APPLICATION_CLASS(klass)->after_emit = after_emit;
}

// A GtkApplication that keeps the activation token of each launch for the window it presents.
GType application_type() {
    static const GType type = [] {
        GTypeQuery query{};
        g_type_query(GTK_TYPE_APPLICATION, &query);
        return g_type_register_static_simple(
            GTK_TYPE_APPLICATION, "TavrixGtkApplication", query.class_size, application_class_init,
            query.instance_size, nullptr, static_cast<GTypeFlags>(0));
    }();
    return type;
}

} // namespace

std::string current_activation_token() {
    return g_activation_token;
}

std::unique_ptr<Platform> make_platform(int argc, char** argv) {
    return std::make_unique<PlatformGtk>(argc, argv);
}

PlatformGtk::~PlatformGtk() = default;

int PlatformGtk::run_impl(const AppConfig& config, PlatformCallbacks callbacks) {
    m_callbacks = std::move(callbacks);
    m_identifier = config.identity.identifier;
    m_product_name = config.identity.product_name;
    g_set_prgname(config.identity.identifier.c_str());
    g_set_application_name(config.identity.product_name.c_str());
    // The accelerated compositor roughly doubles the web process's memory under a software
    // rasteriser and gives this interface nothing; it must be off before the first web process.
    g_setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", FALSE);
    g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
    // No widget of ours draws with OpenGL; not creating a GL context saves the host memory.
    g_setenv("GDK_GL", "disable", FALSE);

    // One instance per user session: a second launch hands its URLs (or a plain activation) to
    // the first over D-Bus and exits. Replacement lets the restart after an update take the name
    // over even if the bus has not yet noticed the old process is gone.
    m_app = adopt(GTK_APPLICATION(g_object_new(
        application_type(), "application-id", config.identity.identifier.c_str(), "flags",
        static_cast<GApplicationFlags>(G_APPLICATION_HANDLES_OPEN |
                                       G_APPLICATION_ALLOW_REPLACEMENT),
        nullptr)));
    GtkApplication* app = m_app.get();
    g_signal_connect(app, "activate", G_CALLBACK(on_activate), this);
    g_signal_connect(app, "open", G_CALLBACK(on_open), this);

    // The application menu's Quit (Ctrl+Q) ends the process like the tray's Quit item.
    const auto quit = adopt(g_simple_action_new("quit", nullptr));
    g_signal_connect(quit.get(), "activate", G_CALLBACK(quit_action), static_cast<Platform*>(this));
    g_action_map_add_action(G_ACTION_MAP(app), G_ACTION(quit.get()));
    const char* quit_accels[] = {"<Control>q", nullptr};
    gtk_application_set_accels_for_action(app, "app.quit", quit_accels);
    // Ctrl+W closes the window the way its close button does.
    const char* close_accels[] = {"<Control>w", nullptr};
    gtk_application_set_accels_for_action(app, "win.close", close_accels);

    watch_termination_signals(*this);
    const int status = g_application_run(G_APPLICATION(app), m_argc, m_argv);
    if (m_exit_requested) {
        return m_exit_code;
    }
    return status;
}

void PlatformGtk::arrive(std::vector<std::string> urls, bool reopen) {
    if (!m_ready) {
        m_ready = true;
        // Windows stay alive while hidden; the process ends only on an explicit exit.
        g_application_hold(G_APPLICATION(m_app.get()));
        if (m_callbacks.ready) {
            m_callbacks.ready(std::move(urls));
        }
        return;
    }
    if (!m_callbacks.run_event) {
        return;
    }
    if (reopen) {
        m_callbacks.run_event(RunEvent{ReopenEvent{}});
    } else {
        m_callbacks.run_event(RunEvent{OpenUrlsEvent{std::move(urls)}});
    }
}

void PlatformGtk::on_activate(GApplication* /*app*/, gpointer self) {
    static_cast<PlatformGtk*>(self)->arrive({}, true);
}

void PlatformGtk::on_open(GApplication* /*app*/, GFile** files, gint count, const gchar* /*hint*/,
                          gpointer self) {
    std::vector<std::string> urls;
    for (gint i = 0; i < count; ++i) {
        if (const auto uri = adopt(g_file_get_uri(files[i]))) {
            urls.emplace_back(uri.get());
        }
    }
    static_cast<PlatformGtk*>(self)->arrive(std::move(urls), false);
}

void PlatformGtk::post_impl(std::function<void()> task) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(task)),
                    delete_task);
}

void PlatformGtk::exit_impl(int code) {
    m_exit_requested = true;
    m_exit_code = code;
    if (m_callbacks.run_event) {
        m_callbacks.run_event(RunEvent{ExitEvent{code}});
    }
    if (m_app) {
        g_application_quit(G_APPLICATION(m_app.get()));
    }
}

WebKitWebContext* PlatformGtk::web_context(const AppConfig& config, WebViewHost& host) {
    if (m_context) {
        return m_context.get();
    }
    m_host = &host;
    const std::string& id = config.identity.identifier;
    const std::string data_dir = user_dir(g_get_user_data_dir(), id);
    const std::string cache_dir = user_dir(g_get_user_cache_dir(), id);
    const auto data =
        adopt(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(),
                                              "base-cache-directory", cache_dir.c_str(), nullptr));
    const std::string cookies = data_dir + "/cookies.sqlite";
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(data.get()), cookies.c_str(),
        WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    m_context = adopt(webkit_web_context_new_with_website_data_manager(data.get()));
    WebKitWebContext* context = m_context.get();
    webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

    const char* scheme = config.asset_scheme.c_str();
    webkit_web_context_register_uri_scheme(context, scheme, on_scheme_request, this, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    return context;
}

void PlatformGtk::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
    auto* platform = static_cast<PlatformGtk*>(self);
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    auto answer = platform->m_host->serve_asset(uri == nullptr ? "" : uri);
    int status = 200;
    if (!answer) {
        status = 404;
        answer = AssetResponse{"not found", "text/plain", {}};
    }
    auto* body = new std::string(std::move(answer->body));
    const auto bytes = adopt(g_bytes_new_with_free_func(
        body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
        body));
    const auto stream = adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto response = adopt(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    webkit_uri_scheme_response_set_status(response.get(), status,
                                          status == 200 ? "OK" : "Not Found");
    webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
    // Pages read the type from the headers too (fetch), not only the loader.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", answer->content_type.c_str());
    if (!answer->content_security_policy.empty()) {
        soup_message_headers_append(headers, "Content-Security-Policy",
                                    answer->content_security_policy.c_str());
    }
    // The response takes over the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

Result<std::unique_ptr<Window>> PlatformGtk::create_window_impl(const AppConfig& config,
                                                                const WindowConfig& window,
                                                                WebViewHost& host) {
    if (!m_app) {
        return fail("the event loop is not running");
    }
    return std::make_unique<WindowGtk>(m_app.get(), web_context(config, host), config, window,
                                       host);
}

} // namespace tavrix::shell::gtk
