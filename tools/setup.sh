#!/usr/bin/env bash
# Shared by ./test and ./run: install the Debian packages that are missing, then configure and
# build into build/. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(cmake g++ pkg-config qt6-base-dev qt6-base-dev-tools libsqlite3-dev
          libhidapi-dev libudev-dev libbenchmark-dev fonts-dejavu-core fonts-liberation)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing missing packages: ${missing[*]}"
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# BUILD_DIR and CMAKE_OPTIONS let tools/sanitize.sh build its own tree the same way.
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_OPTIONS:-} >/dev/null
cmake --build "$build_dir" -j"$(nproc)"
