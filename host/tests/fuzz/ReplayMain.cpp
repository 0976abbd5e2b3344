// Replays a fuzz target's corpus without libFuzzer, so the ordinary test run covers every input
// the fuzzer has ever kept.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

// Defined by the fuzz target that is linked with this main.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    std::size_t count = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path root = argv[i];
        // A missing corpus directory is skipped, so one path may be absent as long as another
        // supplies inputs.
        if (!std::filesystem::exists(root)) {
            continue;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes{std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>()};
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                   bytes.size());
            // Counted only after the target returns; a target that aborts ends the whole run at
            // that input.
            ++count;
        }
    }
    std::cout << "replayed " << count << " inputs\n";
    // A run that found no inputs fails, so a wrong path cannot pass as a success.
    return count > 0 ? 0 : 1;
}
