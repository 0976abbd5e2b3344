/*
 * Turns a gzip-compressed tar bundle into a sequence of members for a callback. gunzip inflates
 * the whole input into one buffer, and read_tar then walks such a buffer in 512-byte steps,
 * checking each header before using its fields. Long names arrive in extension members ahead of
 * the member they describe, so they are carried across loop turns until that member is built.
 * Failures come back as a Result. The members passed on hold views into the archive, so that
 * buffer must outlive their use.
 */
#include "TarReader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>
#include <zlib.h>

namespace tavrix::updater {
namespace {

constexpr std::size_t block = 512;

// Cuts a header field at its first NUL, or at its full width when it has none, since a full tar
// field need not be terminated. The offset is not checked here: callers pass a whole 512-byte
// header. The result points into the archive and owns nothing.
std::string_view field(std::span<const std::byte> header, std::size_t offset, std::size_t size) {
    const auto* p = reinterpret_cast<const char*>(header.data()) + offset;
    const auto len = std::find(p, p + size, '\0') - p;
    return {p, static_cast<std::size_t>(len)};
}

// Reads a padded octal number, so "0000644 " gives 420. A blank field counts as 0, while a stray
// character or a digit above 7 gives nullopt, because parsing must end exactly at the end of the
// text.
std::optional<std::uint64_t> octal(std::string_view text) {
    while (!text.empty() && (text.front() == ' ')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) {
        text.remove_suffix(1);
    }
    if (text.empty()) {
        return 0;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 8);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Adds up the header's bytes as unsigned values, with the eight checksum bytes at 148 to 155
// counted as spaces, because the sum was taken before it was written there. Those eight alone
// contribute 8 * 32 = 256.
bool checksum_ok(std::span<const std::byte> header) {
    const auto stored = octal(field(header, 148, 8));
    if (!stored) {
        return false;
    }
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < block; ++i) {
        sum += (i >= 148 && i < 156) ? ' ' : std::to_integer<unsigned>(header[i]);
    }
    return sum == *stored;
}

bool all_zero(std::span<const std::byte> header) {
    return std::ranges::all_of(header, [](std::byte b) { return b == std::byte{0}; });
}

// Pax records: "<length> <key>=<value>\n", repeated.
Result<void> read_pax(std::string_view data, std::optional<std::string>& path,
                      std::optional<std::string>& link) {
    while (!data.empty()) {
        const auto space = data.find(' ');
        std::size_t length = 0;
        if (space == std::string_view::npos ||
            // The end is given: nothing here relies on a terminator.
            // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage)
            std::from_chars(data.data(), data.data() + space, length).ec != std::errc{} ||
            length <= space + 1 || length > data.size() || data[length - 1] != '\n') {
            return fail("The update bundle has a malformed extended header");
        }
        // The length counts its own digits, the space and the newline. For "18 path=some/file\n"
        // the space is at 2, so the record is the 14 characters from 3 on, "path=some/file". The
        // check above keeps this subtraction from wrapping.
        const auto record = data.substr(space + 1, length - space - 2);
        const auto eq = record.find('=');
        if (eq == std::string_view::npos) {
            return fail("The update bundle has a malformed extended header");
        }
        const auto key = record.substr(0, eq);
        if (key == "path") {
            path = std::string(record.substr(eq + 1));
        } else if (key == "linkpath") {
            link = std::string(record.substr(eq + 1));
        } else if (key == "size") {
            // read_tar takes sizes from the header alone, so a size given here would be ignored
            // and the next header looked for in the wrong place.
            return fail("The update bundle holds a member too large for a bundle");
        }
        data.remove_prefix(length);
    }
    return {};
}

} // namespace

Result<std::vector<std::byte>> gunzip(std::span<const std::byte> data, std::uint64_t max_bytes) {
    // zlib counts its input in a uInt; a longer input would be cut short by the cast below.
    if (data.size() > std::numeric_limits<uInt>::max()) {
        return fail("The update bundle is larger than its size limit; refused");
    }
    z_stream z{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer, so raw deflate or
    // zlib data is rejected.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) {
        return fail("Could not start decompressing the update bundle");
    }
    std::vector<std::byte> out;
    // zlib's input pointer is not const, but inflate only reads through it.
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-const-cast)
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    std::array<std::byte, std::size_t{64} * 1024> buffer{};
    int rc = Z_OK;
    while (true) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = static_cast<uInt>(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        const std::size_t produced = buffer.size() - z.avail_out;
        // Checked before the append, so the output never grows past the limit, and the excess held
        // at that moment is at most one 64 KiB buffer.
        if (out.size() + produced > max_bytes) {
            inflateEnd(&z);
            return fail("The update bundle unpacks to more than its size limit; refused");
        }
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(produced));
        if (rc == Z_STREAM_END) {
            if (z.avail_in == 0) {
                break;
            }
            // Input is left after a finished member, so another must follow. The reset keeps
            // next_in and avail_in, and the next turn reads on from there.
            inflateReset(&z);
            continue;
        }
        // Z_OK with no input left and room in the output means inflate wanted more data. If the
        // output buffer is full instead, decoded bytes may still be waiting, so the loop runs
        // again before deciding.
        const bool stalled =
            rc == Z_BUF_ERROR || (rc == Z_OK && z.avail_in == 0 && z.avail_out != 0);
        if (stalled && z.avail_in == 0) {
            inflateEnd(&z);
            return fail("The update bundle is truncated");
        }
        if (rc != Z_OK) {
            inflateEnd(&z);
            return fail("The update bundle is not a valid gzip file");
        }
    }
    inflateEnd(&z);
    return out;
}

Result<void> read_tar(std::span<const std::byte> archive,
                      const std::function<Result<void>(const TarEntry&)>& on_entry) {
    std::size_t pos = 0;
    std::optional<std::string> long_path;
    std::optional<std::string> long_link;
    while (true) {
        if (pos + block > archive.size()) {
            return fail("The update bundle's archive is truncated");
        }
        const auto header = archive.subspan(pos, block);
        // The first all-zero block ends the archive and whatever follows is not read. An archive
        // that stops without one fails the length check above as truncated.
        if (all_zero(header)) {
            return {};
        }
        if (!checksum_ok(header)) {
            return fail("The update bundle's archive is damaged (bad header checksum)");
        }
        const auto size = octal(field(header, 124, 12));
        if (!size) {
            return fail("The update bundle's archive is damaged (bad member size)");
        }
        // Content is padded to whole blocks: 0 stays 0, 1 becomes 512 and 513 becomes 1024. The
        // subtraction below cannot wrap, since a full header was found at pos.
        const std::uint64_t padded = (*size + block - 1) / block * block;
        if (padded > archive.size() - pos - block) {
            return fail("The update bundle's archive is truncated");
        }
        const auto content = archive.subspan(pos + block, *size);
        const std::string_view content_text(reinterpret_cast<const char*>(content.data()),
                                            content.size());
        // Moved on before the type is looked at, so each continue below lands on the next header.
        pos += block + padded;

        const char type = std::to_integer<char>(header[156]);
        switch (type) {
        case 'x':
            if (auto r = read_pax(content_text, long_path, long_link); !r) {
                return r;
            }
            continue;
        case 'g':
            continue;
        // GNU long names are the content of a member of their own, ended by a NUL; without one the
        // whole content is the name.
        case 'L':
            long_path = std::string(content_text.substr(0, content_text.find('\0')));
            continue;
        case 'K':
            long_link = std::string(content_text.substr(0, content_text.find('\0')));
            continue;
        default:
            break;
        }

        TarEntry entry;
        if (long_path) {
            entry.path = std::move(*long_path);
        } else {
            entry.path = std::string(field(header, 0, 100));
            if (field(header, 257, 5) == "ustar") {
                if (const auto prefix = field(header, 345, 155); !prefix.empty()) {
                    entry.path = std::string(prefix) + "/" + entry.path;
                }
            }
        }
        entry.link_target =
            long_link ? std::move(*long_link) : std::string(field(header, 157, 100));
        // Moving the string out leaves the optional engaged, so without these resets the next
        // member would take an emptied name instead of its own header's.
        long_path.reset();
        long_link.reset();
        entry.mode = static_cast<std::uint32_t>(octal(field(header, 100, 8)).value_or(0644));

        switch (type) {
        case '0':
        case '\0':
        case '7':
            entry.type = TarEntryType::File;
            entry.content = content;
            break;
        case '5':
            entry.type = TarEntryType::Directory;
            break;
        case '2':
            entry.type = TarEntryType::Symlink;
            break;
        case '1':
            return fail("The update bundle holds a hard link (" + entry.path + "); refused");
        default:
            return fail("The update bundle holds a member that is not a file, directory or link (" +
                        entry.path + "); refused");
        }
        // Members are handed over as they are read, so a later failure can come after on_entry has
        // already acted on earlier ones. An error from the callback ends the walk and is returned
        // unchanged.
        if (auto r = on_entry(entry); !r) {
            return r;
        }
    }
}

} // namespace tavrix::updater
