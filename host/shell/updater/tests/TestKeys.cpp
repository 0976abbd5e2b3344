/*
 * Drives the minisign command-line tool to make key pairs and signatures, and supplies the
 * temporary directory, file and Base64 helpers around it. make_key leaves two files in a
 * directory, sign_file uses the secret one and returns the text of the signature written next to
 * the payload, and setting encodes the public one. A command that fails surfaces as an exception
 * from run.
 */
#include "TestKeys.hpp"

#include <cstdlib>
#include <fstream>
#include <sodium.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tavrix::updater::testing {
namespace fs = std::filesystem;

namespace {
// Quoting keeps spaces and shell characters in a path literal; the path itself must contain no
// single quote.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

void run(const std::string& command) {
    if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
        throw std::runtime_error("command failed: " + command);
    }
}
} // namespace

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tavrix-updater-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards the string holds the real path.
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    fs::remove_all(m_path, ec);
}

std::string TestKey::setting() const {
    return base64(read_file(public_file));
}

TestKey make_key(const fs::path& dir, const std::string& name) {
    TestKey key{dir / (name + ".pub"), dir / (name + ".key")};
    // -W makes a key without a password, so the tool does not stop to ask for one; -f lets it
    // overwrite existing files.
    run(std::string(TAVRIX_MINISIGN) + " -G -W -f -p " + quoted(key.public_file) + " -s " +
        quoted(key.secret_file));
    return key;
}

std::string sign_file(const TestKey& key, const fs::path& file, bool legacy,
                      const std::string& trusted_comment) {
    const fs::path sig = file.string() + ".minisig";
    run(std::string(TAVRIX_MINISIGN) + " -S " + (legacy ? "-l " : "") + "-s " +
        quoted(key.secret_file) + " -m " + quoted(file) + " -x " + quoted(sig) + " -t '" +
        trusted_comment + "'");
    return read_file(sig);
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_file(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << content;
}

std::string base64(const std::string& bytes) {
    // The length macro counts the terminating NUL: three bytes need 5 characters here, and the
    // resize below cuts the result to 4.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.find('\0'));
    return out;
}

} // namespace tavrix::updater::testing
