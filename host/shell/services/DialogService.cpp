// "plugin:dialog|save": the page hands over a file's bytes and a suggested name; the host asks
// the user where to save it and writes the bytes to the chosen path and nowhere else. The page
// never names a directory or a path.
#include "shell/Application.hpp"
#include "shell/services/ShellServices.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>

namespace tavrix::shell {

namespace {

// Generous for any export the interface makes, small enough to keep a bad page from filling
// the disk or the memory of the host.
constexpr std::size_t max_file_bytes = std::size_t{64} * 1024 * 1024;
// The usual Linux limit for one path element, counted in bytes, so a name in a non-Latin script
// reaches it with fewer characters.
constexpr std::size_t max_name_bytes = 255;

// Strict decoder: the length must be a multiple of four, and a line break, a space or any other
// character outside the alphabet gives nullopt. Empty text is valid and gives an empty string, so
// an empty file can be saved.
std::optional<std::string> decode_base64(const std::string& text) {
    // Built once, on the first call. Each byte value maps to its 6-bit number or to -1, and "="
    // stays at -1 because padding is dealt with before the lookup.
    static const std::array<int, 256> values = [] {
        std::array<int, 256> table{};
        table.fill(-1);
        const std::string alphabet =
            "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (std::size_t i = 0; i < alphabet.size(); ++i) {
            table[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
        }
        return table;
    }();
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        std::array<int, 4> quad{};
        int padding = 0;
        for (std::size_t j = 0; j < 4; ++j) {
            const char c = text[i + j];
            // Padding counts only as the third or fourth character of the last group. Anywhere
            // else "=" falls through to the table and is refused, as in "A===".
            if (c == '=' && last && j >= 2) {
                quad[j] = 0;
                ++padding;
                continue;
            }
            if (padding > 0) {
                return std::nullopt; // data after padding
            }
            quad[j] = values[static_cast<unsigned char>(c)];
            if (quad[j] < 0) {
                return std::nullopt;
            }
        }
        // Four 6-bit values make 24 bits, read back as three bytes. "TWE=" gives 19, 22, 4 and a
        // padded 0, so bits is 0x4D6100: the bytes 0x4D and 0x61 are "Ma", and the third is
        // dropped because padding is 1.
        const unsigned bits =
            (static_cast<unsigned>(quad[0]) << 18U) | (static_cast<unsigned>(quad[1]) << 12U) |
            (static_cast<unsigned>(quad[2]) << 6U) | static_cast<unsigned>(quad[3]);
        out.push_back(static_cast<char>((bits >> 16U) & 0xFFU));
        if (padding < 2) {
            out.push_back(static_cast<char>((bits >> 8U) & 0xFFU));
        }
        if (padding < 1) {
            out.push_back(static_cast<char>(bits & 0xFFU));
        }
    }
    return out;
}

// A file name the dialog may start with: one path element, printable, not "." or "..".
bool plain_file_name(const std::string& name) {
    if (name.empty() || name.size() > max_name_bytes || name == "." || name == "..") {
        return false;
    }
    for (const char c : name) {
        // The cast matters where char is signed: the bytes of a UTF-8 name from 0x80 up would be
        // negative, compare below 0x20 and be refused as control characters.
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

// An extension is given without its dot and has 1 to 16 ASCII letters or digits: "json" passes,
// while ".json", "tar.gz" and "*" do not.
bool plain_extension(const std::string& extension) {
    if (extension.empty() || extension.size() > 16) {
        return false;
    }
    for (const char c : extension) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum) {
            return false;
        }
    }
    return true;
}

// Null means no filters and gives an empty list. One malformed entry refuses the whole list, so
// the dialog never opens with part of what the page asked for.
Result<std::vector<SaveDialogOptions::Filter>> read_filters(const nlohmann::json& value) {
    std::vector<SaveDialogOptions::Filter> filters;
    if (value.is_null()) {
        return filters;
    }
    const std::string bad =
        "invalid args `filters` for command `save`: expected a list of { name, extensions }";
    if (!value.is_array() || value.size() > 8) {
        return fail(bad);
    }
    for (const auto& item : value) {
        // The order of the tests matters: item is const, and reading a missing key from a const
        // JSON object is undefined, so contains has to come before each lookup.
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
            !item.contains("extensions") || !item["extensions"].is_array() ||
            item["extensions"].size() > 8) {
            return fail(bad);
        }
        SaveDialogOptions::Filter filter{item["name"].get<std::string>(), {}};
        for (const auto& extension : item["extensions"]) {
            if (!extension.is_string() || !plain_extension(extension.get<std::string>())) {
                return fail(bad);
            }
            filter.extensions.push_back(extension.get<std::string>());
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

Result<void> write_file(const std::string& path, const std::string& bytes) {
    // Truncates, so an existing file at the chosen path is replaced.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        return fail("cannot write " + path + ": " + std::strerror(errno));
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed by hand before the check, since the stream buffers: an error such as a full disk may
    // show only when the last bytes are flushed, and the destructor would swallow it.
    out.close();
    if (!out) {
        return fail("cannot write " + path + ": " + std::strerror(errno));
    }
    return {};
}

} // namespace

std::unique_ptr<Service> make_dialog_service() {
    auto service = std::make_unique<Service>("dialog");
    // One dialog at a time: a second request while one is open is refused.
    auto open = std::make_shared<bool>(false);
    service->command(
        "save",
        {{"defaultPath", ParamType::String, false},
         {"contents", ParamType::String},
         {"filters", ParamType::Any, false},
         {"title", ParamType::String, false}},
        [open](CommandCall& call, const Reply& reply) {
            const std::string name = call.args.value("defaultPath", std::string{});
            if (!name.empty() && !plain_file_name(name)) {
                reply.reject("the suggested name must be a file name without a folder");
                return;
            }
            const auto& encoded = call.args["contents"].get_ref<const std::string&>();
            // Tested on the encoded length, before any memory is spent on decoding. Four
            // characters stand for three bytes, and padding is counted as data, so the figure can
            // be up to two bytes above the real size.
            if (encoded.size() / 4 * 3 > max_file_bytes) {
                reply.reject("the file is too large to save");
                return;
            }
            auto bytes = decode_base64(encoded);
            if (!bytes) {
                reply.reject("invalid args `contents` for command `save`: expected base64 text");
                return;
            }
            // An absent argument becomes JSON null, which read_filters takes as no filters.
            auto filters = read_filters(call.args.contains("filters") ? call.args["filters"]
                                                                      : nlohmann::json());
            if (!filters) {
                reply.reject(filters.error().message);
                return;
            }
            // Tested after the arguments, and set only when nothing can be refused any more, so a
            // rejected request does not leave the flag up and block later ones.
            if (*open) {
                reply.reject("a save dialog is already open");
                return;
            }
            *open = true;
            SaveDialogOptions options{call.args.value("title", std::string{"Save"}), name,
                                      std::move(*filters)};
            // The bytes must last until the user has chosen, which can be after this handler
            // returns. Copies of the callback share this one buffer, which may hold up to 64 MiB.
            auto contents = std::make_shared<std::string>(std::move(*bytes));
            call.app.platform().choose_save_path(
                options, [open, reply, contents](const Result<std::optional<std::string>>& chosen) {
                    *open = false;
                    // There are three outcomes: an error means the dialog itself failed, an empty
                    // optional means the user cancelled, and a value is the path to write. The
                    // flag is cleared before them, so each one allows a new dialog.
                    if (!chosen) {
                        reply.reject(chosen.error().message);
                        return;
                    }
                    if (!chosen->has_value()) {
                        reply.resolve(nullptr); // cancelled
                        return;
                    }
                    const std::string& path = **chosen;
                    if (auto written = write_file(path, *contents); !written) {
                        reply.reject(written.error().message);
                        return;
                    }
                    // The page learns the chosen path only after the file has been written.
                    reply.resolve(path);
                });
        });
    return service;
}

} // namespace tavrix::shell
