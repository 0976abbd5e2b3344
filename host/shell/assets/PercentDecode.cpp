/*
 * Decodes a percent-escaped string into valid UTF-8 in two passes. The first pass undoes the
 * escapes into raw bytes; the second copies well-formed sequences and puts U+FFFD in place of a
 * byte that starts none. The passes are separate because one character may be spread over several
 * escapes, so validity can be judged only once the bytes are joined.
 */
#include "shell/assets/PercentDecode.hpp"

#include <cstdint>

namespace tavrix::shell {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// Length of the valid UTF-8 sequence starting at `i`, or 0 when it is not valid.
std::size_t utf8_sequence_length(const std::string& bytes, std::size_t i) {
    const auto lead = static_cast<std::uint8_t>(bytes[i]);
    std::size_t length = 0;
    std::uint32_t min = 0;
    std::uint32_t code = 0;
    if (lead < 0x80) {
        return 1;
    }
    // The lead byte's top bits give the length and its low bits start the code point: 0xC3 0xA9
    // begins with 3, then (3 << 6) | 0x29 gives 0xE9.
    if ((lead & 0xE0U) == 0xC0U) {
        length = 2;
        min = 0x80;
        code = lead & 0x1FU;
    } else if ((lead & 0xF0U) == 0xE0U) {
        length = 3;
        min = 0x800;
        code = lead & 0x0FU;
    } else if ((lead & 0xF8U) == 0xF0U) {
        length = 4;
        min = 0x10000;
        code = lead & 0x07U;
    } else {
        return 0;
    }
    if (bytes.size() - i < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<std::uint8_t>(bytes[i + k]);
        if ((next & 0xC0U) != 0x80U) {
            return 0;
        }
        code = (code << 6U) | (next & 0x3FU);
    }
    // `min` rejects overlong forms: 0xC0 0x80 has the right shape but decodes to 0, below 0x80.
    // Surrogates and values above 0x10FFFF are not characters either.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
            hex_value(text[i + 2]) >= 0) {
            bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
            // Decoded output is not scanned again, so "%2541" becomes "%41" and not "A".
            i += 2;
        } else {
            bytes += text[i];
        }
    }
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8_sequence_length(bytes, i);
        if (length == 0) {
            out += replacement;
            // Skipping a single byte lets decoding resume at once: 0xE2 0x41 yields U+FFFD and
            // then "A".
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

} // namespace tavrix::shell
