#pragma once

#include <string_view>

namespace tavrix::shell {

// Matches `text` against a pattern in which "*" stands for any run of characters.
bool glob_match(std::string_view pattern, std::string_view text);

} // namespace tavrix::shell
