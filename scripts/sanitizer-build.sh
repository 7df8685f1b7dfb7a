# Sourced by the sanitizer test scripts: configures a build folder of its own
# with the given sanitizer flags. -O1 keeps the build and the run quick while
# the reports keep their lines; the benchmarks are not built.
#
#   configure_sanitizer_build BUILD "FLAGS"
configure_sanitizer_build() {
  local build="$1" sanitize="$2"
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$build" -G Ninja "${launcher[@]}" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DCMAKE_CXX_FLAGS="$sanitize -fno-omit-frame-pointer" \
    -DCMAKE_EXE_LINKER_FLAGS="$sanitize" \
    -DCMAKE_SHARED_LINKER_FLAGS="$sanitize" \
    -DCMAKE_MODULE_LINKER_FLAGS="$sanitize" \
    -DQUELVO_BENCH=OFF >/dev/null
}
