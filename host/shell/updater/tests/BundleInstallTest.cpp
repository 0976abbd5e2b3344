/*
 * Tests installing an update bundle over an existing installation in a temporary directory. The
 * fixture unpacks version 0.1.20 and records the paths around it; each test then builds a bundle
 * in memory, usually from application_members with one thing changed, and hands it to
 * install_bundle. Successful installs are judged by the files on disk, refused ones by the error
 * text and by the old installation still being there with nothing added beside it.
 */
#include "Installer.hpp"
#include "TarWriter.hpp"
#include "TestKeys.hpp"

#include <atomic>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace tavrix::updater {
namespace {

using namespace testing;
namespace fs = std::filesystem;

// Every path under `root`, links not followed, as text relative to it.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        out.insert(fs::relative(e.path(), root).string() + (e.is_symlink() ? "@" : ""));
    }
    return out;
}

// Holds one installation inside a temporary parent directory. The parent matters as much as the
// installation, because staging directories and escaped files would appear there.
class BundleInstall : public ::testing::Test {
  protected:
    void SetUp() override {
        m_layout.directory = m_root.path() / "tavrix";
        fs::create_directories(m_layout.directory);
        // Unpacked directly, since install_bundle only replaces a directory that already is an
        // installation.
        ASSERT_TRUE(extract_bundle(tar_gz(application_members("0.1.20")), m_layout.directory, {}));
        // Taken from the parent, not the installation, so leftovers beside it count as a change.
        m_before = tree(m_root.path());
    }

    std::string installed(const std::string& rel) const {
        return read_file(m_layout.directory / rel);
    }

    // The recorded tree holds paths without contents, so the version file is read as well: a
    // swapped-in 0.1.21 with the same members would otherwise go unnoticed.
    void expect_untouched() const {
        EXPECT_EQ(tree(m_root.path()), m_before);
        EXPECT_EQ(installed("share/VERSION"), "0.1.20");
    }

    TempDir m_root;
    InstallLayout m_layout;
    std::set<std::string> m_before;
};

TEST_F(BundleInstall, ReplacesTheWholeInstallation) {
    // Absent from the new bundle, so it disappears only if the directory is replaced and not
    // merged into.
    write_file(m_layout.directory / "share/only-in-old", "stale");
    auto members = application_members("0.1.21");
    // The mode carries the set-user-id bit, and no directory members are added for lib/deep/dir,
    // so the extractor has to create the parents itself.
    members.push_back({.name = "./lib/deep/dir/plugin.so", .content = "elf", .mode = 04755});
    const auto exe = install_bundle(tar_gz(members), m_layout);
    ASSERT_TRUE(exe) << exe.error().message;
    EXPECT_EQ(*exe, m_layout.directory / "bin/tavrix");
    EXPECT_EQ(installed("share/VERSION"), "0.1.21");
    EXPECT_EQ(installed("share/current"), "0.1.21");
    EXPECT_FALSE(fs::exists(m_layout.directory / "share/only-in-old"));
    EXPECT_EQ(fs::status(*exe).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // Set-id bits never survive unpacking.
    struct stat st{};
    ASSERT_EQ(::stat((m_layout.directory / "lib/deep/dir/plugin.so").c_str(), &st), 0);
    // The mask 07777 keeps the set-id and sticky bits in the comparison; 0777 would hide a
    // surviving 04000.
    EXPECT_EQ(st.st_mode & 07777, 0755U);
    // Nothing is left beside the installation.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_root.path()), fs::directory_iterator()), 1);
}

// Uses the system's tar command instead of the test's own writer, so the reader is also checked
// against headers it did not have a hand in shaping.
TEST_F(BundleInstall, ReadsArchivesMadeByTar) {
    TempDir src;
    for (const auto& m : application_members("0.1.22")) {
        if (m.type == '0') {
            write_file(src.path() / m.name, m.content);
            fs::permissions(src.path() / m.name, static_cast<fs::perms>(m.mode));
        }
    }
    // Two 150-character directories make a path of over 300 bytes, more than the 100-byte name and
    // 155-byte prefix of a plain tar header can hold. Each format then has to use its own
    // long-name extension.
    const std::string long_name(150, 'n');
    write_file(src.path() / "share" / long_name / long_name / "file", "long");
    fs::create_symlink("../bin/tavrix", src.path() / "share/exe");
    const auto archive = m_root.path() / "bundle.tar.gz";
    for (const char* format : {"gnu", "pax"}) {
        ASSERT_EQ(std::system(("tar --format=" + std::string(format) + " -czf '" +
                               archive.string() + "' -C '" + src.path().string() + "' .")
                                  .c_str()),
                  0);
        const auto exe = install_bundle(bytes_of(read_file(archive)), m_layout);
        // The bundle is already in memory, so the file can go; the next round writes it again and
        // installs over this round's result.
        fs::remove(archive);
        ASSERT_TRUE(exe) << format << ": " << exe.error().message;
        EXPECT_EQ(installed("share/VERSION"), "0.1.22");
        EXPECT_EQ(installed("share/" + long_name + "/" + long_name + "/file"), "long");
        EXPECT_TRUE(fs::is_symlink(m_layout.directory / "share/exe"));
    }
}

TEST_F(BundleInstall, RefusesBundlesThatReachOutside) {
    struct Case {
        const char* what;
        std::vector<Member> extra;
        const char* message;
    };
    // Some cases need tracing. In "link through a link", the text up/../../../.. read from
    // share/a/b ends at the bundle's root, but on disk "up" already leads to share/a, so four more
    // steps up end two levels above the root. In "file under a link", the link to "." stays
    // inside, so only the file placed beneath it can cause the refusal. In "file and directory",
    // "bin" clashes with the directory that bin/tavrix needs.
    const Case cases[] = {
        {"dot-dot", {{.name = "../escaped", .content = "x"}}, "leaves its directory"},
        {"inner dot-dot", {{.name = "bin/../../escaped", .content = "x"}}, "leaves its directory"},
        {"absolute", {{.name = "/tmp/escaped", .content = "x"}}, "absolute path"},
        {"absolute link", {{.name = "etc", .type = '2', .link = "/etc"}}, "absolute path"},
        {"escaping link", {{.name = "share/up", .type = '2', .link = "../../x"}}, "points outside"},
        {"link through a link",
         {{.name = "share/a/b/up", .type = '2', .link = ".."},
          {.name = "share/a/b/out", .type = '2', .link = "up/../../../.."}},
         "points outside"},
        {"file under a link",
         {{.name = "share/dir", .type = '2', .link = "."},
          {.name = "share/dir/file", .content = "x"}},
         "under a link"},
        {"hard link", {{.name = "share/hard", .type = '1', .link = "bin/tavrix"}}, "hard link"},
        {"device", {{.name = "share/dev", .type = '3'}}, "not a file"},
        {"file and directory", {{.name = "bin", .content = "x"}}, "both as a directory"},
    };
    for (const auto& c : cases) {
        // Each case starts from a complete, valid application, so the extra members are the only
        // reason to refuse it.
        auto members = application_members("0.1.21");
        members.insert(members.end(), c.extra.begin(), c.extra.end());
        const auto r = install_bundle(tar_gz(members), m_layout);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos)
            << c.what << ": " << r.error().message;
        // Checked after every case because they share one installation, and damage would otherwise
        // be blamed on a later case.
        expect_untouched();
    }
}

TEST_F(BundleInstall, RefusesBundlesThatAreNotTheApplication) {
    struct Case {
        const char* what;
        std::vector<std::byte> bundle;
        const char* message;
    };
    auto without = [](const std::string& name) {
        auto members = application_members("0.1.21");
        // The name must match the member's spelling exactly, including "./". A name that matches
        // nothing leaves a valid bundle, which then installs and fails the case.
        std::erase_if(members, [&](const Member& m) { return m.name == name; });
        return tar_gz(members);
    };
    auto not_executable = application_members("0.1.21");
    // Index 3 has to be the executable's entry, so this depends on the order of
    // application_members.
    not_executable[3].mode = 0644;
    auto truncated = tar_gz(application_members("0.1.21"));
    // Half the stream keeps a valid gzip header but loses its end, which separates this case from
    // "not gzip".
    truncated.resize(truncated.size() / 2);
    const Case cases[] = {
        {"no marker", without("./.tavrix-installation"), "not an installation"},
        {"no executable", without("./bin/tavrix"), "no executable"},
        {"not executable", tar_gz(not_executable), "not executable"},
        {"not gzip", bytes_of("plain text"), "not a valid gzip"},
        {"truncated", truncated, "truncated"},
    };
    for (const auto& c : cases) {
        const auto r = install_bundle(c.bundle, m_layout);
        ASSERT_FALSE(r) << c.what;
        EXPECT_NE(r.error().message.find(c.message), std::string::npos)
            << c.what << ": " << r.error().message;
        expect_untouched();
    }
}

TEST_F(BundleInstall, RefusesADecompressionBomb) {
    auto members = application_members("0.1.21");
    // Four MiB of zeros compress to a few KiB, so only a limit counted on unpacked bytes, here 1
    // MiB, can stop it.
    members.push_back({.name = "share/zeros", .content = std::string(4 * 1024 * 1024, '\0')});
    const auto r = install_bundle(tar_gz(members), m_layout, {.max_unpacked_bytes = 1024 * 1024});
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().message.find("size limit"), std::string::npos);
    expect_untouched();
}

TEST_F(BundleInstall, AQuittingApplicationStopsTheInstallAndLeavesNothing) {
    // Set before any work starts. The limits hold only a pointer to it, so it has to outlive both
    // calls.
    const std::atomic<bool> quitting{true};
    const ArchiveLimits limits{.cancelled = &quitting};
    // Unpacking on its own stops before the first member...
    const fs::path scratch = m_root.path() / "scratch";
    fs::create_directory(scratch);
    const auto unpacked = extract_bundle(tar_gz(application_members("0.1.21")), scratch, limits);
    ASSERT_FALSE(unpacked);
    EXPECT_EQ(unpacked.error().message, install_cancelled_message);
    EXPECT_TRUE(fs::is_empty(scratch));
    // Has to go before expect_untouched, which compares the whole parent directory.
    fs::remove(scratch);
    // ...and an install keeps the installation and removes its staging directory.
    const auto installed = install_bundle(tar_gz(application_members("0.1.21")), m_layout, limits);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().message, install_cancelled_message);
    expect_untouched();
}

TEST_F(BundleInstall, OnlyReplacesAnInstallation) {
    const fs::path plain = m_root.path() / "plain";
    write_file(plain / "keep", "mine");
    InstallLayout other = m_layout;
    other.directory = plain;
    EXPECT_FALSE(install_bundle(tar_gz(application_members("0.1.21")), other));
    EXPECT_EQ(read_file(plain / "keep"), "mine");
}

TEST_F(BundleInstall, RemovesStagingLeftByAnInterruptedInstall) {
    // Lies beside the installation and carries its directory name, "tavrix", as a staging
    // directory from an earlier run would.
    const auto stale = m_root.path() / ".tavrix.update-abc123";
    write_file(stale / "bin/tavrix", "half");
    ASSERT_TRUE(install_bundle(tar_gz(application_members("0.1.21")), m_layout));
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(installed("share/VERSION"), "0.1.21");
}

TEST_F(BundleInstall, LocatesTheInstallationOfTheRunningExecutable) {
    const auto found = locate_installation(m_layout.directory / "bin/tavrix");
    ASSERT_TRUE(found) << found.error().message;
    // The expected path is made canonical because the temporary directory may itself be reached
    // through a link.
    EXPECT_EQ(found->directory, fs::canonical(m_layout.directory));
    // A build tree is not an installation.
    write_file(m_root.path() / "build/host/tavrix", "exe");
    EXPECT_FALSE(locate_installation(m_root.path() / "build/host/tavrix"));
    // Has the same bin/tavrix shape as an installation but nothing else around it, so the shape
    // alone must not be enough.
    write_file(m_root.path() / "usr/bin/tavrix", "exe");
    EXPECT_FALSE(locate_installation(m_root.path() / "usr/bin/tavrix"));
}

} // namespace
} // namespace tavrix::updater
