#include "BundleExtractor.hpp"

#include "BundlePath.hpp"
#include "TarReader.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavrix::updater {
namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset(std::exchange(other.m_fd, -1));
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

  private:
    int m_fd;
};

std::string errno_text() {
    return std::strerror(errno);
}

std::string joined(const std::vector<std::string>& parts, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += (i ? "/" : "") + parts[i];
    }
    return out;
}

constexpr int dir_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Opens the directory that will hold the member, creating missing directories on the way and
// refusing to pass through a link or a file.
Result<Fd> open_parent(int root, const std::vector<std::string>& parts) {
    Fd current(::dup(root));
    if (!current) {
        return fail("Could not open the staging directory: " + errno_text());
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        int fd = ::openat(current.get(), parts[i].c_str(), dir_flags);
        if (fd < 0 && errno == ENOENT) {
            if (::mkdirat(current.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                return fail("Could not create " + joined(parts, i + 1) + ": " + errno_text());
            }
            fd = ::openat(current.get(), parts[i].c_str(), dir_flags);
        }
        if (fd < 0) {
            if (errno == ELOOP || errno == ENOTDIR) {
                return fail("The update bundle places " + joined(parts, parts.size()) +
                            " under a link or a file; refused");
            }
            return fail("Could not open " + joined(parts, i + 1) + ": " + errno_text());
        }
        current.reset(fd);
    }
    return current;
}

// Makes room for a new file or link: an earlier member of the same name is replaced, but a
// directory never is.
Result<void> clear_name(int parent, const std::string& name, const std::string& shown) {
    if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) {
        return {};
    }
    if (errno == EISDIR || errno == EPERM) {
        return fail("The update bundle holds " + shown + " both as a directory and as a file");
    }
    return fail("Could not replace " + shown + ": " + errno_text());
}

Result<void> write_file(int parent, const std::string& name, const std::string& shown,
                        std::uint32_t mode, std::span<const std::byte> content) {
    if (auto r = clear_name(parent, name, shown); !r) {
        return r;
    }
    const mode_t perms = (mode & 0755U) | 0600U;
    Fd fd(::openat(parent, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                   perms));
    if (!fd) {
        return fail("Could not create " + shown + ": " + errno_text());
    }
    std::size_t done = 0;
    while (done < content.size()) {
        const auto n = ::write(fd.get(), content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return fail("Could not write " + shown + ": " + errno_text());
        }
        done += static_cast<std::size_t>(n);
    }
    // The creation mode is narrowed by the umask; the bundle's bits are what the app needs.
    if (::fchmod(fd.get(), perms) != 0) {
        return fail("Could not set the permissions of " + shown + ": " + errno_text());
    }
    return {};
}

Result<void> make_directory(int parent, const std::string& name, const std::string& shown,
                            std::uint32_t mode) {
    if (::mkdirat(parent, name.c_str(), 0755) != 0 && errno != EEXIST) {
        return fail("Could not create " + shown + ": " + errno_text());
    }
    Fd fd(::openat(parent, name.c_str(), dir_flags));
    if (!fd) {
        return fail("The update bundle holds " + shown + " both as a directory and as a file");
    }
    if (::fchmod(fd.get(), (mode & 0755U) | 0700U) != 0) {
        return fail("Could not set the permissions of " + shown + ": " + errno_text());
    }
    return {};
}

// Links are created with their text as written; after unpacking every link is resolved for real
// and must land inside the staging directory, because a link may pass through other links.
Result<void> check_links_resolve_inside(const std::filesystem::path& root) {
    std::error_code ec;
    const auto base = std::filesystem::canonical(root, ec);
    if (ec) {
        return fail("Could not read the staging directory: " + ec.message());
    }
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (!it->is_symlink(ec)) {
            continue;
        }
        const auto resolved = std::filesystem::weakly_canonical(it->path(), ec);
        if (ec) {
            return fail("Could not resolve the link " + it->path().string() + ": " + ec.message());
        }
        const auto rel = resolved.lexically_relative(base);
        if (rel.empty() || *rel.begin() == "..") {
            return fail("The update bundle holds a link that points outside it (" +
                        std::filesystem::relative(it->path(), root).string() + "); refused");
        }
    }
    if (ec) {
        return fail("Could not read the staging directory: " + ec.message());
    }
    return {};
}

} // namespace

Result<void> extract_bundle(std::span<const std::byte> tar_gz, const std::filesystem::path& into,
                            const ArchiveLimits& limits) {
    auto tar = gunzip(tar_gz, limits.max_unpacked_bytes);
    if (!tar) {
        return std::unexpected(tar.error());
    }
    Fd root(::open(into.c_str(), dir_flags));
    if (!root) {
        return fail("Could not open the staging directory: " + errno_text());
    }
    std::size_t entries = 0;
    auto unpack = [&](const TarEntry& entry) -> Result<void> {
        if (limits.cancelled != nullptr && limits.cancelled->load()) {
            return fail(install_cancelled_message);
        }
        if (++entries > limits.max_entries) {
            return fail("The update bundle holds too many files; refused");
        }
        auto parts = member_components(entry.path);
        if (!parts) {
            return std::unexpected(parts.error());
        }
        if (parts->empty()) {
            if (entry.type == TarEntryType::Directory) {
                return {}; // the top directory itself ("./")
            }
            return fail("The update bundle holds a member without a name; refused");
        }
        if (entry.type == TarEntryType::Symlink) {
            if (auto r = check_link_target(*parts, entry.link_target); !r) {
                return r;
            }
        }
        auto parent = open_parent(root.get(), *parts);
        if (!parent) {
            return std::unexpected(parent.error());
        }
        const auto& name = parts->back();
        const auto shown = joined(*parts, parts->size());
        switch (entry.type) {
        case TarEntryType::File:
            return write_file(parent->get(), name, shown, entry.mode, entry.content);
        case TarEntryType::Directory:
            return make_directory(parent->get(), name, shown, entry.mode);
        case TarEntryType::Symlink:
            if (auto r = clear_name(parent->get(), name, shown); !r) {
                return r;
            }
            if (::symlinkat(entry.link_target.c_str(), parent->get(), name.c_str()) != 0) {
                return fail("Could not create the link " + shown + ": " + errno_text());
            }
            return {};
        }
        return {};
    };
    if (auto r = read_tar(*tar, unpack); !r) {
        return r;
    }
    return check_links_resolve_inside(into);
}

} // namespace tavrix::updater
