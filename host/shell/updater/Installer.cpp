#include "Installer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrix::updater {
namespace {

namespace fs = std::filesystem;

std::string errno_text() {
    return std::strerror(errno);
}

bool is_installation(const fs::path& dir, const InstallLayout& layout) {
    std::error_code ec;
    return fs::is_directory(dir, ec) && fs::is_regular_file(dir / layout.marker, ec);
}

std::string staging_prefix(const fs::path& dir) {
    // Built by appending: g++ 12 at -O3 misreports "." + std::string as overlapping copies.
    std::string prefix(".");
    prefix.append(dir.filename().string());
    prefix.append(".update-");
    return prefix;
}

// Staging directories left by an install that was interrupted (the process ended or the machine
// went down) are removed before a new one starts.
void remove_stale_staging(const fs::path& dir) {
    std::error_code ec;
    const auto prefix = staging_prefix(dir);
    for (const auto& entry : fs::directory_iterator(dir.parent_path(), ec)) {
        if (entry.path().filename().string().starts_with(prefix)) {
            fs::remove_all(entry.path(), ec);
        }
    }
}

class StagingDir {
  public:
    explicit StagingDir(fs::path path) : m_path(std::move(path)) {}
    StagingDir(const StagingDir&) = delete;
    StagingDir& operator=(const StagingDir&) = delete;
    StagingDir(StagingDir&&) = delete;
    StagingDir& operator=(StagingDir&&) = delete;
    ~StagingDir() {
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    const fs::path& path() const { return m_path; }

  private:
    fs::path m_path;
};

Result<void> check_staged(const fs::path& staged, const InstallLayout& layout) {
    struct stat st{};
    if (::lstat((staged / layout.marker).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail("The update bundle is not an installation of the application (no " +
                    layout.marker + ")");
    }
    if (::lstat((staged / layout.executable).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return fail("The update bundle holds no executable at " + layout.executable.string());
    }
    if ((st.st_mode & S_IXUSR) == 0) {
        return fail("The update bundle's " + layout.executable.string() + " is not executable");
    }
    return {};
}

// Flushes the staged tree so that the exchange never exposes a half-written installation after
// a power loss.
void sync_tree(const fs::path& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::syncfs(fd);
        ::close(fd);
    }
}

Result<void> exchange(const fs::path& staged, const fs::path& dir) {
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, dir.c_str(), RENAME_EXCHANGE) == 0) {
        return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) {
        return fail("Could not replace the installation: " + errno_text());
    }
    // A file system without an atomic exchange: move the old tree aside, the new one in, and put
    // the old one back if the second step fails. Both names are on the same file system.
    const fs::path aside = staged.string() + "-old";
    if (::rename(dir.c_str(), aside.c_str()) != 0) {
        return fail("Could not replace the installation: " + errno_text());
    }
    if (::rename(staged.c_str(), dir.c_str()) != 0) {
        const auto reason = errno_text();
        ::rename(aside.c_str(), dir.c_str());
        return fail("Could not replace the installation: " + reason);
    }
    if (::rename(aside.c_str(), staged.c_str()) != 0) {
        std::error_code ec;
        fs::remove_all(aside, ec);
    }
    return {};
}

} // namespace

Result<InstallLayout> locate_installation(const fs::path& running_executable,
                                          InstallLayout layout) {
    std::error_code ec;
    const auto exe = fs::weakly_canonical(running_executable, ec);
    if (ec) {
        return fail("Could not find the running application: " + ec.message());
    }
    fs::path dir = exe;
    for (auto it = layout.executable.begin(); it != layout.executable.end(); ++it) {
        dir = dir.parent_path();
    }
    if (dir / layout.executable != exe || !is_installation(dir, layout)) {
        return fail("This copy of the application was not installed from an update bundle, so "
                    "it cannot update itself");
    }
    layout.directory = dir;
    return layout;
}

Result<fs::path> install_bundle(std::span<const std::byte> verified_tar_gz,
                                const InstallLayout& layout, const ArchiveLimits& limits) {
    const fs::path dir = layout.directory.lexically_normal();
    if (dir.empty() || !dir.has_filename() || !is_installation(dir, layout)) {
        return fail("The installation directory " + dir.string() +
                    " does not hold an installed application");
    }
    if (::access(dir.c_str(), W_OK) != 0 || ::access(dir.parent_path().c_str(), W_OK) != 0) {
        return fail("The installation directory " + dir.string() + " cannot be written");
    }
    remove_stale_staging(dir);

    std::string pattern = (dir.parent_path() / (staging_prefix(dir) + "XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return fail("Could not create a staging directory beside " + dir.string() + ": " +
                    errno_text());
    }
    const StagingDir staging{fs::path(pattern)};
    ::chmod(staging.path().c_str(), 0755);

    if (auto r = extract_bundle(verified_tar_gz, staging.path(), limits); !r) {
        return std::unexpected(r.error());
    }
    if (auto r = check_staged(staging.path(), layout); !r) {
        return std::unexpected(r.error());
    }
    sync_tree(staging.path());
    // The last moment to stop: after the exchange the new version is installed.
    if (limits.cancelled != nullptr && limits.cancelled->load()) {
        return fail(install_cancelled_message);
    }
    if (auto r = exchange(staging.path(), dir); !r) {
        return std::unexpected(r.error());
    }
    // The staging name now holds the previous version; the guard removes it.
    return dir / layout.executable;
}

} // namespace tavrix::updater
