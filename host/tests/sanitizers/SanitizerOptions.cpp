// Linked into every executable of a sanitizer build, so that a test run by hand fails on a
// report just as it does under ctest. Options given in the environment still take precedence.
#include <cstdio>

#ifndef TAVRIX_LSAN_SUPPRESSIONS
#error "TAVRIX_LSAN_SUPPRESSIONS names the leak suppression file"
#endif
#ifndef TAVRIX_TSAN_SUPPRESSIONS
#error "TAVRIX_TSAN_SUPPRESSIONS names the race suppression file"
#endif

extern "C" {

// NOLINTBEGIN(readability-identifier-naming): the runtimes look these names up.
// intercept_tls_get_addr=0: GCC 12's runtime takes a dynamic TLS block that happens to sit
// at a certain page offset for a pre-2.25 glibc header and reads two words before it, so
// the leak check at exit now and then dies in its tracer ("Tracer caught signal 11") after
// every test has passed, with no leak found.
const char* __asan_default_options() {
    return "detect_leaks=1:check_initialization_order=1:strict_init_order=1:"
           "detect_invalid_pointer_pairs=1:abort_on_error=0:exitcode=23:"
           "intercept_tls_get_addr=0";
}

const char* __lsan_default_options() {
    return "suppressions=" TAVRIX_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:exitcode=66:"
           "suppressions=" TAVRIX_TSAN_SUPPRESSIONS ":print_suppressions=0";
}
// NOLINTEND(readability-identifier-naming)

} // extern "C"
