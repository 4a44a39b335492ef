#!/usr/bin/env bash
# Installs, builds and runs every test: the format check, a normal build with warnings as errors,
# then a build with AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for a
# short while.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh" --test
[ -x "$root/scripts/start-printer.sh" ] && "$root/scripts/start-printer.sh"

# The agreed style is enforced: any C++ file that drifts from .clang-format fails the run.
find "$root/src" "$root/tests" "$root/bench" "$root/fuzz" "$root/tools" "$root/resources" \
  -name '*.cpp' -o -name '*.h' | xargs clang-format --dry-run --Werror

jobs="$(nproc)"
"$root/scripts/build.sh" "$root/build-test" -DBRELUNDA_WERROR=ON -DBRELUNDA_BENCH=ON
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs"

"$root/scripts/build.sh" "$root/build-asan" -DBRELUNDA_WERROR=ON -DBRELUNDA_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs"

if [ -d "$root/fuzz" ]; then
  "$root/scripts/build.sh" "$root/build-fuzz" -DBRELUNDA_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++
  "$root/scripts/fuzz.sh" "$root/build-fuzz" "${FUZZ_SECONDS:-120}"
fi
