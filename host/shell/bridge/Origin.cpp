// The origin check on its own, so that it can be fuzzed without the rest of the bridge.
#include "shell/bridge/Router.hpp"

namespace tavrix::shell {

std::string Router::origin_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) {
        return {};
    }
    const auto authority_end = url.find_first_of("/?#", scheme_end + 3);
    return std::string(url.substr(0, authority_end));
}

} // namespace tavrix::shell
