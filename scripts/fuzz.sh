#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a while: fuzz.sh <build dir> <seconds per target>.
# Each target starts from its seed corpus fuzz/corpus/<name>/, copied to a temporary folder so the
# checkout is never written. Inputs grow up to 4 MiB, and a run may hold at most 512 MiB: enough
# for any workbook of that size read within the layer's bound, and well below what a
# decompression-style bomb takes from a reader without one (the 1 MiB looping-directory seed made
# the old reader hold over 1 GB). Fails when any target finds a crash, a hang, a leak or runs out of that memory;
# the inputs that did it are kept in <build dir>/fuzz-crashes/<name>/ to become test fixtures.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: fuzz.sh <build dir> <seconds>}"
seconds="${2:?usage: fuzz.sh <build dir> <seconds>}"

status=0
found=0
for target in "$build"/fuzz/fuzz_*; do
  [ -f "$target" ] && [ -x "$target" ] || continue
  found=1
  name="$(basename "$target")"
  work="$(mktemp -d)"
  mkdir -p "$work/corpus" "$work/artifacts"
  if [ -d "$root/fuzz/corpus/$name" ]; then
    cp -r "$root/fuzz/corpus/$name/." "$work/corpus/"
  fi
  if "$target" -max_total_time="$seconds" -timeout=30 -max_len=4194304 -rss_limit_mb=512 -print_final_stats=1 \
      -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/log" 2>&1; then
    echo "$name: no crash in ${seconds}s ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$') runs)"
  else
    status=1
    echo "$name: FAILED"
    tail -n 60 "$work/log"
    mkdir -p "$build/fuzz-crashes/$name"
    cp "$work/artifacts/"* "$build/fuzz-crashes/$name/" 2>/dev/null || true
    echo "$name: inputs kept in $build/fuzz-crashes/$name/"
  fi
  rm -rf "$work"
done
if [ "$found" -eq 0 ]; then
  echo "no fuzz targets in $build/fuzz" >&2
  exit 1
fi
exit "$status"
