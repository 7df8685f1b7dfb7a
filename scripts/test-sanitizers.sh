#!/usr/bin/env bash
# Builds the project with AddressSanitizer and UndefinedBehaviorSanitizer in a
# folder of its own (build-asan, next to the normal build) and runs the whole
# test suite there. Any memory error, leak or undefined behaviour stops the
# test that meets it, with the sanitizer's report on its output.
#
#   bash scripts/test-sanitizers.sh            build and run every test
#   bash scripts/test-sanitizers.sh -R Excel   only the tests ctest -R selects
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD="${QUELVO_SANITIZER_BUILD:-build-asan}"
JOBS="${QUELVO_JOBS:-$(nproc)}"
SANITIZE="-fsanitize=address,undefined -fno-sanitize-recover=undefined"
source scripts/sanitizer-build.sh
configure_sanitizer_build "$BUILD" "$SANITIZE"
cmake --build "$BUILD" -j"$JOBS"

# Leaks are reported (Qt's own one-time allocations are listed in the
# suppression file); a report ends the process with a failure status.
# GCC 12's runtime takes a dynamic TLS block that happens to start 16 bytes
# into a page for one with a pre-2.25 glibc header, reads a bogus range from
# the words before it, and its leak check then dies at exit ("Tracer caught
# signal 11"), most often in processes with many threads under load. Without
# the __tls_get_addr interception those blocks are still scanned, as heap
# reachable from each thread's static TLS.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=0:check_initialization_order=1:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$PWD/scripts/sanitizers.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$BUILD"
# The PostgreSQL pass runs in the normal build (scripts/test.sh starts its
# cluster); here every test runs once, on SQLite.
ctest --output-on-failure -j"$JOBS" --timeout 900 -LE postgres "$@"
