#!/usr/bin/env bash
# Long fuzzing on demand: builds the libFuzzer targets (tests/fuzz) into build-fuzz/ and runs each
# for SECONDS, all targets at once, each with its own growing corpus under build-fuzz/corpus/ and
# the committed seeds. A broken invariant or a sanitizer report leaves its input under
# build-fuzz/artifacts/ and makes the script fail.
#   scripts/fuzz-long.sh SECONDS [TARGET...]     (default: every fuzz_* target)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: fuzz-long.sh SECONDS [TARGET...]}
shift
out="$root/build-fuzz"
bash "$root/scripts/build.sh" --preset=fuzz >/dev/null
if [ $# -eq 0 ]; then
  set -- $(cd "$out/bin" && ls fuzz_*)
fi
mkdir -p "$out/artifacts" "$out/logs"
pids=()
for t in "$@"; do
  mkdir -p "$out/corpus/$t"
  seeds=()
  [ -d "$root/tests/fuzz/seeds/$t" ] && seeds=("$root/tests/fuzz/seeds/$t")
  "$out/bin/$t" -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$t-" "$out/corpus/$t" "${seeds[@]}" \
    >"$out/logs/$t.log" 2>&1 &
  pids+=($!)
done
status=0
i=0
for t in "$@"; do
  if wait "${pids[$i]}"; then result=ok; else result=FAILED; status=1; fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/logs/$t.log")
  corpus=$(find "$out/corpus/$t" -type f | wc -l)
  printf '%-28s %-7s %12s executions  %6s corpus inputs\n' "$t" "$result" "${runs:-?}" "$corpus"
  [ "$result" = ok ] || tail -n 30 "$out/logs/$t.log"
  i=$((i + 1))
done
exit $status
