#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tavrix::shell {

// An error whose text is what the page or the person reading the log is shown.
struct Error {
    std::string message;
};

template <typename T> using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected(Error{std::move(message)});
}

} // namespace tavrix::shell
