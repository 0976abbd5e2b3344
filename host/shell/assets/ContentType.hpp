#pragma once

#include <string_view>

namespace tavrix::shell {

// The content type served for an embedded file, chosen by its extension.
std::string_view content_type_for(std::string_view file_name);

} // namespace tavrix::shell
