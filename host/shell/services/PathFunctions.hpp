#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrix::shell::path {

// POSIX path functions of the path service; pure, no file system access.
std::string normalize(std::string_view path);
std::string join(const std::vector<std::string>& parts);
// Resolves against `cwd` from right to left until an absolute path is formed.
std::string resolve(const std::vector<std::string>& parts, const std::string& cwd);
std::string dirname(std::string_view path);
std::string basename(std::string_view path, std::string_view ext = {});
std::string extname(std::string_view path);
bool is_absolute(std::string_view path);

} // namespace tavrix::shell::path
