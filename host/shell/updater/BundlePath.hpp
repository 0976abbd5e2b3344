#pragma once

#include "UpdateError.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace tavrix::updater {

// The components of an archive member's name, relative to the installation directory.
// Absolute names and ".." components are refused; "." and empty components are dropped, so
// "./bin//tavrix" reads as {"bin", "tavrix"}. An empty result names the directory itself.
Result<std::vector<std::string>> member_components(std::string_view name);

// Checks that a symbolic link at `link` (its components) with the text `target` stays inside the
// installation directory when resolved from the link's own directory.
Result<void> check_link_target(const std::vector<std::string>& link, std::string_view target);

} // namespace tavrix::updater
