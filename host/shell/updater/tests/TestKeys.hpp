#pragma once

#include <filesystem>
#include <string>

namespace tavrix::updater::testing {

// A directory removed with everything in it when the test ends.
class TempDir {
  public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();
    const std::filesystem::path& path() const { return m_path; }

  private:
    std::filesystem::path m_path;
};

// A passwordless minisign key pair made by the minisign tool in `dir`.
struct TestKey {
    std::filesystem::path public_file;
    std::filesystem::path secret_file;
    // The build setting's form: Base64 of the public-key file.
    std::string setting() const;
};

TestKey make_key(const std::filesystem::path& dir, const std::string& name);

// Signs `file` with minisign and answers the signature file's text.
std::string sign_file(const TestKey& key, const std::filesystem::path& file, bool legacy = false,
                      const std::string& trusted_comment = "timestamp:1700000000\tfile:bundle");

std::string read_file(const std::filesystem::path& path);
void write_file(const std::filesystem::path& path, const std::string& content);
std::string base64(const std::string& bytes);

} // namespace tavrix::updater::testing
