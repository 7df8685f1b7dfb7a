# Shared by scripts/fuzz-smoke.sh and scripts/fuzz-long.sh (sourced, not run):
# builds the fuzz targets with clang in build-fuzz and runs them.
#
# Each target fuzz_<name> starts from its seeds (fuzz/corpus/<name>/ and the
# regression inputs the tests keep for it) and writes what it finds new into
# build-fuzz/corpus/<name>/, never into the source tree. A finding (crash,
# hang, leak, memory exhaustion) is saved as build-fuzz/findings/<name>-*;
# keep it as a regression input under tests/ (fuzz/README.md says where).

FUZZ_BUILD="${QUELVO_FUZZ_BUILD:-build-fuzz}"
FUZZ_TARGETS=(rtf_reader masks ini_file data_packet dataset_filter workbook_zip workbook_xml)

# The regression inputs of a target that the normal tests read.
fuzz_regressions() {
  case "$1" in
    rtf_reader) echo tests/richtext/data/fuzz ;;
    data_packet) echo tests/host/data/packets ;;
    dataset_filter) echo tests/host/data/filters ;;
    workbook_zip | workbook_xml) echo "tests/screen/data/fuzz/$1" ;;
    masks | ini_file) echo "tests/util/data/fuzz/$1" ;;
  esac
}

# The longest input of a target, in bytes.
fuzz_max_len() {
  case "$1" in
    masks) echo 512 ;;
    dataset_filter) echo 4096 ;;
    ini_file) echo 16384 ;;
    *) echo 65536 ;;
  esac
}

fuzz_build() {
  local launcher=()
  command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S . -B "$FUZZ_BUILD" -G Ninja "${launcher[@]}" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g -DNDEBUG" \
    -DQUELVO_FUZZ=ON -DQUELVO_BENCH=OFF >/dev/null
  cmake --build "$FUZZ_BUILD" -j"${QUELVO_JOBS:-$(nproc)}" --target fuzz_all
}

# fuzz_run NAME SECONDS: runs one target for SECONDS; its output goes to
# build-fuzz/logs/NAME.log. Returns non-zero on a finding.
fuzz_run() {
  local name="$1" seconds="$2"
  local work="$FUZZ_BUILD/corpus/$name"
  local seeds=("fuzz/corpus/$name")
  local regression
  regression="$(fuzz_regressions "$name")"
  [ -n "$regression" ] && [ -d "$regression" ] && seeds+=("$regression")
  mkdir -p "$work" "$FUZZ_BUILD/findings" "$FUZZ_BUILD/logs"
  # The target's input files (the readers take a path) stay apart, and go.
  local scratch status=0
  scratch="$(mktemp -d)"
  TMPDIR="$scratch" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}" \
  UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
    "$FUZZ_BUILD/bin/fuzz_$name" "$work" "${seeds[@]}" \
    -dict="fuzz/dict/$name.dict" -max_len="$(fuzz_max_len "$name")" \
    -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3072 -malloc_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$FUZZ_BUILD/findings/$name-" \
    >"$FUZZ_BUILD/logs/$name.log" 2>&1 || status=$?
  rm -rf "$scratch"
  return $status
}

# fuzz_run_all SECONDS NAME...: runs the targets side by side; prints each
# one's result and returns non-zero when any found something.
fuzz_run_all() {
  local seconds="$1"
  shift
  local names=("$@") pids=() failed=0 i
  for name in "${names[@]}"; do
    fuzz_run "$name" "$seconds" &
    pids+=($!)
  done
  for i in "${!names[@]}"; do
    if wait "${pids[$i]}"; then
      echo "fuzz_${names[$i]}: $(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$FUZZ_BUILD/logs/${names[$i]}.log" | grep -Eo '[0-9]+$') entradas, sin hallazgos"
    else
      failed=1
      echo "fuzz_${names[$i]}: HALLAZGO (registro en $FUZZ_BUILD/logs/${names[$i]}.log)"
      grep -E "^(==[0-9]+==ERROR|SUMMARY|FINDING|.*runtime error)" "$FUZZ_BUILD/logs/${names[$i]}.log" | head -5
      ls "$FUZZ_BUILD/findings/${names[$i]}-"* 2>/dev/null | head -3
    fi
  done
  return $failed
}
