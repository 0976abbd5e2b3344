/*
 * Picks a content type by looking up the lower-cased text after the last dot of the file name in a
 * fixed table, with a generic binary type as the fallback.
 */
#include "shell/assets/ContentType.hpp"

#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace tavrix::shell {

namespace {

// Keys must be lower case and without a dot to match. The array size must equal the number of
// rows: a spare row would hold an empty key, which a name ending in "." would match.
constexpr std::array<std::pair<std::string_view, std::string_view>, 27> types{{
    {"html", "text/html"},
    {"htm", "text/html"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"cjs", "text/javascript"},
    {"css", "text/css"},
    {"json", "application/json"},
    {"map", "application/json"},
    {"webmanifest", "application/manifest+json"},
    {"wasm", "application/wasm"},
    {"txt", "text/plain"},
    {"xml", "application/xml"},
    {"svg", "image/svg+xml"},
    {"png", "image/png"},
    {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},
    {"gif", "image/gif"},
    {"webp", "image/webp"},
    {"avif", "image/avif"},
    {"ico", "image/x-icon"},
    {"woff", "font/woff"},
    {"woff2", "font/woff2"},
    {"ttf", "font/ttf"},
    {"otf", "font/otf"},
    {"mp3", "audio/mpeg"},
    {"wav", "audio/wav"},
    {"ogg", "audio/ogg"},
}};

} // namespace

std::string_view content_type_for(std::string_view file_name) {
    const auto slash = file_name.rfind('/');
    // Directories are cut off first, so the dot in "v1.2/readme" is not taken for the start of an
    // extension.
    const auto base = slash == std::string_view::npos ? file_name : file_name.substr(slash + 1);
    const auto dot = base.rfind('.');
    if (dot == std::string_view::npos) {
        return "application/octet-stream";
    }
    std::string extension;
    // "app.min.JS" is reduced to "js" and becomes text/javascript.
    for (char c : base.substr(dot + 1)) {
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const auto& [ext, type] : types) {
        if (ext == extension) {
            return type;
        }
    }
    return "application/octet-stream";
}

} // namespace tavrix::shell
