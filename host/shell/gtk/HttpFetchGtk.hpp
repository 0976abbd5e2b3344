#pragma once

#include "shell/updater/HttpFetch.hpp"

#include <memory>

namespace tavrix::shell::gtk {

// The updater's HTTP client on libsoup 3, the HTTP library WebKitGTK already loads. Each fetch
// runs its own session on a main context of its own, pushed on the calling (worker) thread for
// the duration, so it never touches the main loop or WebKit's sessions. No toolkit header here.
std::shared_ptr<updater::HttpFetcher> make_http_fetcher();

} // namespace tavrix::shell::gtk
