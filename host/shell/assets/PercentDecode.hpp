#pragma once

#include <string>
#include <string_view>

namespace tavrix::shell {

// Decodes %XX escapes. A "%" not followed by two hex digits is kept as it is, and byte sequences
// that are not valid UTF-8 are replaced by U+FFFD: a bad request path is answered, never refused.
std::string percent_decode(std::string_view text);

} // namespace tavrix::shell
