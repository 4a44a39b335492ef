#!/usr/bin/env bash
# Installs what building, running and testing need on Debian 12. Safe to run again:
# packages already present are not fetched twice.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev
  fonts-liberation2 fontconfig
)
# Machines that already carry their own Node.js keep it: Debian's npm would conflict with it.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
if [ "${1:-}" = "--test" ]; then
  # FreeXL is the import benchmark's yardstick only.
  packages+=(clang clang-format libclang-rt-14-dev libfreexl-dev python3 python3-xlwt poppler-utils zbar-tools
             cups cups-bsd printer-driver-cups-pdf apparmor-utils)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The sheet's barcode font comes from npm; it is kept inside the checkout, never system-wide.
font_dir="$root/.deps/npm"
if [ ! -d "$font_dir/node_modules/@fontsource/libre-barcode-128/files" ]; then
  mkdir -p "$font_dir"
  npm install --silent --no-audit --no-fund --prefix "$font_dir" @fontsource/libre-barcode-128@5 >/dev/null
fi
