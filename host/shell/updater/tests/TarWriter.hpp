#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tavrix::updater::testing {

// One member of a hand-made archive; `type` is the tar type flag ('0' file, '5' directory,
// '2' symbolic link, '1' hard link, ...).
struct Member {
    std::string name;
    char type = '0';
    std::string content;
    std::string link;
    unsigned mode = 0644;
};

// A gzip-compressed ustar archive of the members, written as given (no name checks), so tests
// can build archives that a well-behaved tool would refuse to make.
std::vector<std::byte> tar_gz(const std::vector<Member>& members);

// The installation every bundle test starts from or installs.
std::vector<Member> application_members(const std::string& version);

std::vector<std::byte> bytes_of(const std::string& text);

} // namespace tavrix::updater::testing
