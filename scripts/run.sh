#!/usr/bin/env bash
# Installs, builds and starts the program.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build"
bin="$root/build/bin"
# The operator's database is never overwritten: the delivered one is placed only when none is there.
if [ -f "$root/build/delivered/brelunda.mdb" ] && [ ! -e "$bin/brelunda.mdb" ]; then
  cp "$root/build/delivered/brelunda.mdb" "$bin/brelunda.mdb"
fi
exec "$bin/brelunda"
