/*
 * Builds gzip-compressed ustar archives in memory, without any archiving tool. For each member
 * tar_gz writes a 512-byte header and, for regular files, the content padded to full blocks; two
 * zero blocks end the archive and gzip compresses the whole. application_members supplies a small
 * installation whose marker, script and VERSION file all carry the given version, so the files on
 * disk tell which one was unpacked.
 */
#include "TarWriter.hpp"

#include <array>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <zlib.h>

namespace tavrix::updater::testing {
namespace {

void put_octal(std::array<char, 512>& h, std::size_t offset, std::size_t width,
               unsigned long long value) {
    char text[32];
    // Digits fill all but the last byte of the field, which stays the zero it was initialised to:
    // mode 0755 in a width of 8 becomes "0000755" and a NUL.
    std::snprintf(text, sizeof text, "%0*llo", static_cast<int>(width - 1), value);
    std::memcpy(h.data() + offset, text, width - 1);
}

void put_text(std::array<char, 512>& h, std::size_t offset, std::size_t width,
              const std::string& text) {
    // Text longer than its field is cut; text that fills it exactly has no terminator, which ustar
    // permits for names.
    std::memcpy(h.data() + offset, text.data(), std::min(width, text.size()));
}

std::string gzip(const std::string& data) {
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives room for the worst case, so one call with Z_FINISH completes the stream
    // and no output loop is needed.
    std::string out(deflateBound(&z, data.size()) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        throw std::runtime_error("deflate");
    }
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

} // namespace

std::vector<std::byte> bytes_of(const std::string& text) {
    const auto* p = reinterpret_cast<const std::byte*>(text.data());
    return {p, p + text.size()};
}

std::vector<std::byte> tar_gz(const std::vector<Member>& members) {
    std::string tar;
    for (const auto& m : members) {
        std::array<char, 512> h{};
        put_text(h, 0, 100, m.name);
        put_octal(h, 100, 8, m.mode);
        put_octal(h, 108, 8, 0);
        put_octal(h, 116, 8, 0);
        // Content is stored for regular files only, so other types must announce a size of 0;
        // otherwise a reader would take the next header for data.
        put_octal(h, 124, 12, m.type == '0' ? m.content.size() : 0);
        put_octal(h, 136, 12, 1700000000);
        // The checksum is defined over the header with its own field filled with spaces, so they
        // go in before the sum and the digits afterwards.
        std::memset(h.data() + 148, ' ', 8);
        h[156] = m.type;
        put_text(h, 157, 100, m.link);
        put_text(h, 257, 6, "ustar");
        put_text(h, 263, 2, "00");
        unsigned sum = 0;
        for (char c : h) {
            sum += static_cast<unsigned char>(c);
        }
        char text[16];
        std::snprintf(text, sizeof text, "%06o", sum & 0777777U);
        // Six digits and the NUL are copied; the eighth byte keeps its space.
        std::memcpy(h.data() + 148, text, 7);
        tar.append(h.data(), h.size());
        if (m.type == '0') {
            tar += m.content;
            // 700 bytes need 324 more to reach 1024. The outer remainder makes the padding 0, not
            // 512, when the content already fills its blocks.
            tar.append((512 - m.content.size() % 512) % 512, '\0');
        }
    }
    tar.append(1024, '\0');
    return bytes_of(gzip(tar));
}

std::vector<Member> application_members(const std::string& version) {
    return {
        {.name = "./", .type = '5', .mode = 0755},
        {.name = "./.tavrix-installation", .content = version + "\n"},
        {.name = "./bin/", .type = '5', .mode = 0755},
        {.name = "./bin/tavrix", .content = "#!/bin/sh\necho " + version + "\n", .mode = 0755},
        {.name = "./share/VERSION", .content = version},
        {.name = "./share/current", .type = '2', .link = "VERSION", .mode = 0777},
    };
}

} // namespace tavrix::updater::testing
