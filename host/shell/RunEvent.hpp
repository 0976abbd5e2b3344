#pragma once

#include <string>
#include <variant>
#include <vector>

namespace tavrix::shell {

// The user opened the application again while it was running (a second launch without URLs).
struct ReopenEvent {};

// The operating system handed URLs to the running application (a second launch with URLs).
struct OpenUrlsEvent {
    std::vector<std::string> urls;
};

// The event loop is about to end.
struct ExitEvent {
    int code = 0;
};

using RunEvent = std::variant<ReopenEvent, OpenUrlsEvent, ExitEvent>;

} // namespace tavrix::shell
