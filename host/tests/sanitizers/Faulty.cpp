// Deliberately faulty: each case commits one fault that the sanitizer build must report and
// that must fail the run. Built only into sanitizer builds, never shipped.
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <limits>
#include <string_view>
#include <thread>

namespace {

// Keeps the optimiser from proving the faults away.
volatile int g_sink = 0;

int use_after_free() {
    int* value = new int(42);
    delete value;
    return *value;
}

int leak() {
    auto* block = static_cast<char*>(std::malloc(64));
    std::memset(block, 1, 64);
    g_sink = block[3];
    block = nullptr;
    return 0;
}

int signed_overflow() {
    volatile int big = std::numeric_limits<int>::max();
    volatile int sum = big + 1;
    return sum;
}

int data_race() {
    int shared = 0;
    std::thread writer([&shared] { shared = 1; });
    shared = 2;
    writer.join();
    return shared;
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view fault = argc > 1 ? argv[1] : "";
    int result = -1;
    if (fault == "use-after-free") {
        result = use_after_free();
    } else if (fault == "leak") {
        result = leak();
    } else if (fault == "signed-overflow") {
        result = signed_overflow();
    } else if (fault == "data-race") {
        result = data_race();
    } else {
        std::cerr << "usage: " << argv[0] << " use-after-free|leak|signed-overflow|data-race\n";
        return 2;
    }
    g_sink = result;
    // Reaching this line without a report means the sanitizer build does not catch the fault.
    std::cout << "no report\n";
    return 0;
}
