/*
 * Downloads over HTTP for the updater with libsoup, blocking the caller while asynchronous steps
 * run on a main context made for that one transfer. A transfer sends the request, follows
 * redirects itself and passes the body on chunk by chunk, each callback starting the next step
 * until one records the outcome. A timer on the same context enforces the time limits and the quit
 * flag by cancelling the pending step. The transfer's own state is therefore touched on the
 * calling thread alone and needs no lock.
 */
#include "shell/gtk/HttpFetchGtk.hpp"

#include "shell/gtk/GLibPtr.hpp"

#include <array>
#include <libsoup/soup.h>
#include <memory>
#include <utility>
#include <vector>

namespace tavrix::shell::gtk {
namespace {

using updater::HttpLimits;
using updater::HttpRequest;
using updater::HttpStream;
using updater::Result;
using updater::UpdateError;
using Clock = std::chrono::steady_clock;

// The macro is an int expression in C++.
constexpr auto http_uri_flags = static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS);

// More of a redirect's body than anyone sends; beyond it the connection is abandoned instead.
constexpr std::uint64_t max_redirect_body = std::uint64_t{64} * 1024;

bool is_redirect(guint status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// One transfer: a request, the redirects it leads to and the body, driven by callbacks on the
// private context. Exactly one asynchronous step is outstanding until `done`.
class Transfer {
  public:
    // The arguments are kept by reference, so they must outlive the transfer; the overall timeout
    // starts counting here.
    Transfer(const HttpRequest& request, const HttpLimits& limits, const HttpStream& stream,
             const std::string& what)
        : m_request(request), m_limits(limits), m_stream(stream), m_what(what),
          m_started(Clock::now()) {}

    Result<void> run() {
        ErrorOut error;
        const auto uri = adopt(g_uri_parse(m_request.url.c_str(), http_uri_flags, error.out()));
        if (!uri) {
            return std::unexpected(updater::unreachable(error.message()));
        }
        const auto context = adopt(g_main_context_new());
        g_main_context_push_thread_default(context.get());
        // Created with the private context as the thread's default: the session belongs to it.
        m_session = adopt(soup_session_new_with_options("user-agent", "Tavrix-Updater", nullptr));
        // Without the decoder the body arrives as the server encoded it, so the bytes counted
        // against the limit are those Content-Length speaks of.
        soup_session_remove_feature_by_type(m_session.get(), SOUP_TYPE_CONTENT_DECODER);
        m_cancellable = adopt(g_cancellable_new());
        // The timer also wakes the blocking iteration below about every 100 ms, which is what lets
        // a silent connection time out.
        const auto watchdog = adopt(g_timeout_source_new(100));
        g_source_set_callback(watchdog.get(), &Transfer::on_watchdog, this, nullptr);
        g_source_attach(watchdog.get(), context.get());

        send(uri.get());
        while (!m_done) {
            g_main_context_iteration(context.get(), TRUE);
        }

        // The context holds its own reference to the source, so releasing the owner alone would
        // not stop the timer.
        g_source_destroy(watchdog.get());
        // Aborting first: closing a body stream that is not at its end would read the rest.
        soup_session_abort(m_session.get());
        m_body.reset();
        m_message.reset();
        m_earlier.clear();
        m_cancellable.reset();
        m_session.reset();
        // Let the session's closing connections finish their callbacks on this context.
        while (g_main_context_iteration(context.get(), FALSE)) {
        }
        g_main_context_pop_thread_default(context.get());
        if (m_failure) {
            return std::unexpected(*m_failure);
        }
        return {};
    }

  private:
    void send(GUri* uri) {
        m_message.reset(soup_message_new_from_uri(SOUP_METHOD_GET, uri));
        // Redirects are followed here, so every target passes the address rules and is counted.
        soup_message_add_flags(m_message.get(), SOUP_MESSAGE_NO_REDIRECT);
        SoupMessageHeaders* headers = soup_message_get_request_headers(m_message.get());
        for (const auto& [name, value] : m_request.headers) {
            soup_message_headers_append(headers, name.c_str(), value.c_str());
        }
        g_signal_connect(m_message.get(), "wrote-headers", G_CALLBACK(&Transfer::on_wrote_headers),
                         this);
        // The flag and the hop's clock are reset for each request, so the connect limit applies to
        // every redirect target afresh.
        m_sent = false;
        m_hop_started = Clock::now();
        soup_session_send_async(m_session.get(), m_message.get(), G_PRIORITY_DEFAULT,
                                m_cancellable.get(), &Transfer::on_sent, this);
    }

    // Switches the watchdog from the connect limit to the stall limit. The time stamp has to be
    // set along with the flag, or the stall check would compare against the previous hop or a
    // clock value never set.
    static void on_wrote_headers(SoupMessage*, gpointer self) {
        auto* t = static_cast<Transfer*>(self);
        t->m_sent = true;
        t->m_last_activity = Clock::now();
    }

    static void on_sent(GObject*, GAsyncResult* result, gpointer self) {
        static_cast<Transfer*>(self)->sent(result);
    }

    void sent(GAsyncResult* result) {
        ErrorOut error;
        m_body = adopt(soup_session_send_finish(m_session.get(), result, error.out()));
        if (!m_body) {
            finish_with_error(error);
            return;
        }
        const guint status = soup_message_get_status(m_message.get());
        SoupMessageHeaders* headers = soup_message_get_response_headers(m_message.get());
        const char* location = soup_message_headers_get_one(headers, "Location");
        // A redirect without a Location cannot be followed and goes on to be reported as a failed
        // status.
        if (is_redirect(status) && location != nullptr) {
            follow(location);
            return;
        }
        if (status < 200 || status > 299) {
            finish(updater::status_failure(static_cast<long>(status), m_what));
            return;
        }
        std::optional<std::uint64_t> announced;
        // Only a Content-Length gives the size in advance; with chunked encoding `announced` stays
        // empty and the running count in `read` enforces the limit alone.
        if (soup_message_headers_get_encoding(headers) == SOUP_ENCODING_CONTENT_LENGTH) {
            announced =
                static_cast<std::uint64_t>(soup_message_headers_get_content_length(headers));
            // A max_bytes of 0 means no limit. With a limit of 1000, an announced 1001 fails
            // before on_start is called.
            if (m_limits.max_bytes != 0 && *announced > m_limits.max_bytes) {
                finish(updater::announced_too_large(m_limits.max_bytes, m_what));
                return;
            }
        }
        if (m_stream.on_start) {
            m_stream.on_start(announced);
        }
        read_next();
    }

    void follow(const char* location) {
        // With max_redirects at 5, the fifth redirect is followed and the sixth fails.
        if (m_redirects >= m_limits.max_redirects) {
            finish(updater::too_many_redirects(m_what));
            return;
        }
        ++m_redirects;
        ErrorOut error;
        auto target = adopt(g_uri_parse_relative(soup_message_get_uri(m_message.get()), location,
                                                 http_uri_flags, error.out()));
        if (!target) {
            finish(updater::unreachable(error.message()));
            return;
        }
        auto allowed =
            updater::check_redirect_address(take_string(g_uri_to_string(target.get())), m_what);
        if (!allowed) {
            finish(allowed.error());
            return;
        }
        // The redirect's own body is read and dropped so its connection ends cleanly.
        m_redirect_target = std::move(target);
        // A set m_redirect_target is what tells `read` to drop the bytes; their count starts
        // afresh for each redirect.
        m_redirect_body = 0;
        read_next();
    }

    // The end of a redirect's body, or enough of it: on to the next address.
    void redirect_body_done(bool at_end) {
        // Moving the target out clears the member, so the next response's bytes are not dropped as
        // this redirect's; the local owner keeps the address alive during `send`.
        const GUriPtr target = std::move(m_redirect_target);
        if (at_end) {
            m_body.reset();
            m_message.reset();
        } else {
            // Closing a stream that is not at its end would read the rest; it waits for the
            // session's abort, which stops it where it is.
            m_earlier.emplace_back(std::move(m_message), std::move(m_body));
        }
        send(target.get());
    }

    void read_next() {
        // The buffer belongs to the pending read until on_read runs. A read may return fewer bytes
        // than asked for, and 0 only at the end.
        g_input_stream_read_async(m_body.get(), m_buffer.data(), m_buffer.size(),
                                  G_PRIORITY_DEFAULT, m_cancellable.get(), &Transfer::on_read,
                                  this);
    }

    static void on_read(GObject* source, GAsyncResult* result, gpointer self) {
        static_cast<Transfer*>(self)->read(G_INPUT_STREAM(source), result);
    }

    void read(GInputStream* source, GAsyncResult* result) {
        ErrorOut error;
        const gssize n = g_input_stream_read_finish(source, result, error.out());
        if (n < 0) {
            finish_with_error(error);
            return;
        }
        if (m_redirect_target) {
            m_last_activity = Clock::now();
            m_redirect_body += static_cast<std::uint64_t>(n);
            // A redirect body of up to 65536 bytes is read to its end; the read that passes this
            // gives the connection up.
            if (n == 0 || m_redirect_body > max_redirect_body) {
                redirect_body_done(n == 0);
            } else {
                read_next();
            }
            return;
        }
        if (n == 0) {
            finish(std::nullopt);
            return;
        }
        m_last_activity = Clock::now();
        m_received += static_cast<std::uint64_t>(n);
        // Checked before the chunk is handed on, so the receiver never gets more than the limit.
        // With a limit of 100000 and two reads of 60000 bytes, the first is delivered and the
        // second ends the transfer at 120000.
        if (m_limits.max_bytes != 0 && m_received > m_limits.max_bytes) {
            finish(updater::sent_too_large(m_limits.max_bytes, m_what));
            return;
        }
        if (m_stream.on_chunk) {
            // The span points into m_buffer, which the next read overwrites, so the receiver must
            // use or copy the bytes during the call.
            m_stream.on_chunk(std::span(reinterpret_cast<const std::byte*>(m_buffer.data()),
                                        static_cast<std::size_t>(n)));
        }
        read_next();
    }

    // Time limits and the quit flag, checked a few times a second; a hit cancels the step that
    // is outstanding, whose callback then ends the transfer with the reason given here.
    static gboolean on_watchdog(gpointer self) {
        auto* t = static_cast<Transfer*>(self);
        if (!t->m_abort_reason) {
            t->m_abort_reason = t->limit_reached();
            if (t->m_abort_reason) {
                g_cancellable_cancel(t->m_cancellable.get());
            }
        }
        return G_SOURCE_CONTINUE;
    }

    // The quit flag wins over the time limits. The overall timeout spans all redirects and 0 turns
    // it off, while the connect limit restarts per hop: at 10 seconds, three hops taking 8 seconds
    // each to connect pass it although 24 seconds have gone by.
    std::optional<UpdateError> limit_reached() const {
        const auto now = Clock::now();
        if (m_limits.cancelled != nullptr && m_limits.cancelled->load()) {
            return updater::abandoned(m_what);
        }
        if (m_limits.timeout.count() > 0 && now - m_started > m_limits.timeout) {
            return updater::timed_out(m_what);
        }
        if (!m_sent && now - m_hop_started > m_limits.connect_timeout) {
            return updater::timed_out(m_what);
        }
        if (m_sent && now - m_last_activity > m_limits.stall_after) {
            return updater::timed_out(m_what);
        }
        return std::nullopt;
    }

    void finish_with_error(const ErrorOut& error) {
        // After a cancel the error is only GLib's cancellation notice, so the watchdog's stored
        // reason is reported in its place.
        if (m_abort_reason) {
            finish(m_abort_reason);
        } else {
            finish(updater::unreachable(error.message()));
        }
    }

    // Called from a step's callback with no further step started, so the loop in `run` can stop
    // once it sees m_done. An empty failure means success.
    void finish(std::optional<UpdateError> failure) {
        m_redirect_target.reset();
        m_failure = std::move(failure);
        m_done = true;
    }

    const HttpRequest& m_request;
    const HttpLimits& m_limits;
    const HttpStream& m_stream;
    const std::string& m_what;
    GObjectPtr<SoupSession> m_session;
    GObjectPtr<GCancellable> m_cancellable;
    GObjectPtr<SoupMessage> m_message;
    GObjectPtr<GInputStream> m_body;
    std::vector<std::pair<GObjectPtr<SoupMessage>, GObjectPtr<GInputStream>>> m_earlier;
    std::array<char, std::size_t{64} * 1024> m_buffer{};
    Clock::time_point m_started;
    Clock::time_point m_hop_started;
    Clock::time_point m_last_activity;
    bool m_sent = false;
    GUriPtr m_redirect_target;
    std::uint64_t m_redirect_body = 0;
    long m_redirects = 0;
    // Counts the final response's body only; redirect bodies go into m_redirect_body and do not
    // use up max_bytes.
    std::uint64_t m_received = 0;
    std::optional<UpdateError> m_abort_reason;
    std::optional<UpdateError> m_failure;
    bool m_done = false;
};

class SoupFetcher final : public updater::HttpFetcher {
  protected:
    Result<void> get_stream_impl(const HttpRequest& request, const HttpLimits& limits,
                                 const HttpStream& stream, const std::string& what) override {
        // Each call has its own transfer, session and context, so the fetcher keeps no state
        // between calls.
        Transfer transfer(request, limits, stream, what);
        return transfer.run();
    }
};

} // namespace

std::shared_ptr<updater::HttpFetcher> make_http_fetcher() {
    return std::make_shared<SoupFetcher>();
}

} // namespace tavrix::shell::gtk
