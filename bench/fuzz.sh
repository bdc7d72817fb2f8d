#!/usr/bin/env bash
# bench/fuzz.sh [--ci] [SECONDS]: fuzzes the whole export
# (tests/fuzz/fuzz_export.cpp) for SECONDS (default 600) on every core, or on
# VANTREL_JOBS of them. --ci is the short run of ./test: a slow input (a
# machine under load) is reported but only a crash or a sanitizer report
# fails it. VANTREL_FUZZ_DIR names another build folder (a long run beside
# the short ones of ./test).
#
# Builds the target in build-fuzz/ with Debian's clang (libFuzzer, address
# and undefined-behaviour sanitizers), makes the seed corpus at run time from
# examples/, the shared samples and the test fixtures (xmeml files up to
# 128 KiB) and tests/fixtures/fuzz/ (inputs that once broke the export), and
# keeps what the run learns in build-fuzz/corpus/ for the next run. An input
# that crashes, trips a sanitizer, runs over 10 s or over 2 GiB lands in
# build-fuzz/findings/; the script then ends with status 1. The last line
# says how many inputs ran: first the seeds and the kept corpus, each run
# once (the fixtures of tests/fixtures/fuzz/ among them, so that even a
# short run checks every input that broke the export once), then the new
# ones the fuzzer made.
#
# Minimise a finding with
#   build-fuzz/tests/fuzz/fuzz_export -minimize_crash=1 -runs=10000 FILE
# and commit it under tests/fixtures/fuzz/ (test_fuzz_regressions runs each).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
ci=0
if [ "${1:-}" = "--ci" ]; then ci=1; shift; fi
seconds="${1:-600}"
timeout=10
[ "$ci" = 1 ] && timeout=60
jobs="${VANTREL_JOBS:-$(nproc)}"
dir="${VANTREL_FUZZ_DIR:-$root/build-fuzz}"
samples="${VANTREL_SAMPLES_DIR:-$root/../shared/samples}"

"$root/.ci/setup"
mkdir -p "$dir"
if [ ! -f "$dir/build.ninja" ]; then
  launcher=()
  command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  CC=clang CXX=clang++ cmake -S "$root" -B "$dir" -G Ninja "${launcher[@]}" -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir/build.log" 2>&1 || { tail -n 40 "$dir/build.log" >&2; exit 2; }
fi
VANTREL_BUILD_TARGETS=fuzz_export "$root/.ci/build" "$dir" >>"$dir/build.log" 2>&1 || { tail -n 40 "$dir/build.log" >&2; exit 2; }

seeds="$dir/seeds"
rm -rf "$seeds" "$dir/findings"
mkdir -p "$seeds" "$dir/corpus" "$dir/findings"
for f in "$root"/examples/*.xml "$samples"/xmeml/*.xml "$root"/tests/fixtures/xmeml/*.xml "$root"/tests/fixtures/fuzz/*.xml; do
  [ -f "$f" ] && [ "$(stat -c %s "$f")" -le 131072 ] && cp "$f" "$seeds/"
done

log="$dir/fuzz.log"
cd "$dir"
# The target's own files (each input, its AAF file and event log) in memory
# where there is a memory file system: a sync there costs nothing.
[ -d /dev/shm ] && [ -w /dev/shm ] && export TMPDIR=/dev/shm
set +e
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  "$dir/tests/fuzz/fuzz_export" -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 \
  -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len=131072 -close_fd_mask=3 \
  -dict="$root/tests/fuzz/xmeml.dict" -artifact_prefix="$dir/findings/" \
  "$dir/corpus" "$seeds" >"$log" 2>&1
status=$?
set -e
runs="$(grep -o '^#[0-9]*' "$log" | tail -n 1 | tr -d '#')"
seeded="$(grep -o 'fork=[0-9]*: [0-9]* seed inputs' "$log" | head -n 1 | grep -o '[0-9]* seed' | tr -d ' seed')"
corpus="$(ls "$dir/corpus" | wc -l)"
findings="$(ls "$dir/findings" | wc -l)"
echo "fuzz: ${seeded:-0} seed and corpus inputs, then ${runs:-0} new inputs in ${seconds} s on ${jobs} workers;" \
  "corpus of ${corpus}; ${findings} findings in $dir/findings/ (log: $log)"
failing="$findings"
[ "$ci" = 1 ] && failing="$(ls "$dir/findings" | grep -c -v -e '^timeout-' -e '^slow-unit-' || true)"
if [ "$findings" -gt 0 ]; then ls "$dir/findings" >&2; fi
if [ "$failing" -gt 0 ] || [ "$status" -ne 0 ]; then
  grep -m 5 -A 12 -e 'ERROR: ' -e 'runtime error' "$log" >&2 || true
  exit 1
fi
