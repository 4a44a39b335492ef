#!/usr/bin/env bash
# Rebuilds yardim.png, the Step 1 help picture, from make_yardim.cpp.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
c++ -std=c++20 -fPIC "$here/make_yardim.cpp" -o "$tmp/make_yardim" $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tmp/make_yardim" "$here/yardim.png"
