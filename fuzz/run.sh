#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each on its seed corpus.
#   fuzz/run.sh SECONDS [TARGET...]    e.g. fuzz/run.sh 30, fuzz/run.sh 1200 xpm
# Targets are named without the fuzz_ prefix; default: all of them. Each runs
# for SECONDS; any crash, sanitizer report, timeout, leak or memory blow-up
# fails the script. New inputs go to build-fuzz/corpus/TARGET (the committed
# seeds stay untouched), findings to build-fuzz/findings/TARGET/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(sed -n 's/^add_fuzzer(fuzz_\([a-z_]*\) .*/\1/p' fuzz/CMakeLists.txt)
fi

dir=build-fuzz
werror=OFF
if [ "${CI:-}" = true ]; then werror=ON; fi  # as in scripts/test.sh
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DBUILD_TESTING=ON -DBUILD_FUZZERS=ON -DBUILD_BENCHMARKS=OFF -DWARNINGS_AS_ERRORS="$werror" >/dev/null
cmake --build "$dir" -j "${JOBS:-4}" --target "${targets[@]/#/fuzz_}"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=()
for target in "${targets[@]}"; do
  corpus=$dir/corpus/$target
  findings=$dir/findings/$target
  mkdir -p "$corpus" "$findings"
  # A scene decoded from bytes uses at most its first 49.
  max_len=4096
  if [ "$target" = placement_diff ]; then max_len=64; fi
  options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=512
           -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$findings/")
  if [ -f "fuzz/$target.dict" ]; then options+=(-dict="fuzz/$target.dict"); fi
  echo "== fuzz_$target for $seconds s"
  if ! "$dir/fuzz/fuzz_$target" "${options[@]}" "$corpus" "fuzz/corpus/$target" \
       >"$dir/fuzz_$target.log" 2>&1; then
    failed+=("$target")
    tail -n 60 "$dir/fuzz_$target.log"
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$dir/fuzz_$target.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found problems in: ${failed[*]} (inputs in $dir/findings/)" >&2
  exit 1
fi
echo "fuzzing: no findings"
