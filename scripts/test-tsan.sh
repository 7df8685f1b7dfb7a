#!/usr/bin/env bash
# Builds the runs-side-by-side tests with ThreadSanitizer in a folder of its
# own (build-tsan) and runs them: two runs in two threads of one process, and
# nmrpcon run --jobs with several workers. Any data race stops the test that
# meets it, with the sanitizer's report on its output.
#
#   bash scripts/test-tsan.sh                  build and run the parallel-run tests
#   bash scripts/test-tsan.sh -R ParallelRun   only the tests ctest -R selects
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

BUILD="${QUELVO_TSAN_BUILD:-build-tsan}"
JOBS="${QUELVO_JOBS:-$(nproc)}"
SANITIZE="-fsanitize=thread"
LAUNCHER=()
command -v ccache >/dev/null && LAUNCHER=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

# -O1 keeps the build and the run quick while the reports keep their lines;
# the benchmarks are not built.
cmake -S . -B "$BUILD" -G Ninja "${LAUNCHER[@]}" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
  -DCMAKE_CXX_FLAGS="$SANITIZE -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="$SANITIZE" \
  -DCMAKE_SHARED_LINKER_FLAGS="$SANITIZE" \
  -DCMAKE_MODULE_LINKER_FLAGS="$SANITIZE" \
  -DQUELVO_BENCH=OFF >/dev/null
# Only what the parallel-run tests need: their test binary and the command line.
cmake --build "$BUILD" -j"$JOBS" --target test_documents nmrpcon

# Qt, the C library and the other system libraries are not instrumented:
# scripts/tsan.supp lists the races reported inside them, each with its reason.
export TSAN_OPTIONS="${TSAN_OPTIONS:-suppressions=$PWD/scripts/tsan.supp:halt_on_error=1:exitcode=66:second_deadlock_stack=1:report_signal_unsafe=0}"
cd "$BUILD"
if [ "$#" -eq 0 ]; then set -- -R 'ParallelRun|NmrpconJobs'; fi
ctest --output-on-failure -j"$JOBS" --timeout 900 -LE postgres "$@"
