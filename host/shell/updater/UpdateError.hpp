#pragma once

#include <expected>
#include <string>
#include <utility>

namespace tavrix::updater {

// A failure whose text is what the person reading the page or the log is shown.
struct UpdateError {
    std::string message;
};

template <typename T> using Result = std::expected<T, UpdateError>;

inline std::unexpected<UpdateError> fail(std::string message) {
    return std::unexpected(UpdateError{std::move(message)});
}

} // namespace tavrix::updater
