// Unpacks any archive to disk and checks what it left: nothing outside the target directory
// (a file beside it stays as it was and nothing is added there), no set-id bit and no group or
// other write permission, and after a successful unpack no link that resolves out of it. Input that
// is not gzip is compressed first, so the corpus can hold plain tar files that are easy to read and
// write.
#include "BundleExtractor.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::vector<std::byte> gzip(std::span<const std::byte> data) {
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::vector<std::byte> out(deflateBound(&z, data.size()) + 64);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<std::byte*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One scratch directory per process, removed when it ends.
struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "tavrix-fuzz-XXXXXX").string();
        require(::mkdtemp(pattern.data()) != nullptr);
        root = pattern;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

const fs::path& scratch_root() {
    static const Scratch scratch;
    return scratch.root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tavrix::updater;
    auto input = std::as_bytes(std::span(data, size));
    std::vector<std::byte> compressed;
    if (size < 2 || data[0] != 0x1f || data[1] != 0x8b) {
        compressed = gzip(input);
        input = compressed;
    }

    const fs::path root = scratch_root();
    const fs::path into = root / "into";
    const fs::path beside = root / "beside";
    std::error_code ec;
    fs::remove_all(into, ec);
    fs::create_directory(into);
    {
        std::ofstream(beside, std::ios::binary | std::ios::trunc) << "untouched";
    }

    const ArchiveLimits limits{.max_unpacked_bytes = 4U * 1024 * 1024, .max_entries = 256};
    const bool extracted = extract_bundle(input, into, limits).has_value();

    // Nothing was written beside the target or through a link into the scratch root.
    require(read_file(beside) == "untouched");
    std::size_t siblings = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        (void)entry;
        ++siblings;
    }
    require(siblings == 2);

    const fs::path real_into = fs::canonical(into);
    for (auto it = fs::recursive_directory_iterator(into, fs::directory_options::none);
         it != fs::recursive_directory_iterator(); ++it) {
        struct stat st{};
        require(::lstat(it->path().c_str(), &st) == 0);
        require((st.st_mode & (S_ISUID | S_ISGID)) == 0);
        require((st.st_mode & (S_IWGRP | S_IWOTH)) == 0 || S_ISLNK(st.st_mode));
        if (extracted && S_ISLNK(st.st_mode)) {
            // A link may dangle, but one that resolves must stay inside. After a refusal the
            // caller throws the directory away, links and all; what it must never do is write
            // outside, checked above.
            const auto target = fs::weakly_canonical(it->path(), ec);
            if (!ec) {
                const auto relative = target.lexically_relative(real_into);
                require(!relative.empty() && *relative.begin() != "..");
            }
        }
    }
    fs::remove_all(into, ec);
    return 0;
}
