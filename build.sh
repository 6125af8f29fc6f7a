#!/usr/bin/env bash
# Builds and runs Quadrel, or builds and runs its tests.
#   ./build.sh run    install what is missing, build optimised, start the application
#   ./build.sh test   install what is missing, build with sanitizers, run every test
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build ccache pkg-config python3
          qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qtpdf5-dev qttools5-dev qttools5-dev-tools
          xvfb xauth clang libclang-rt-14-dev locales binutils)

install_missing() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  run)
    install_missing
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQD_BUILD_TESTS=OFF -DQD_BUILD_BENCH=OFF
    cmake --build build/release -j "$jobs"
    shift
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      exec xvfb-run -a build/release/bin/quadrel "$@"
    fi
    exec build/release/bin/quadrel "$@"
    ;;
  test)
    install_missing
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON
    cmake --build build/test -j "$jobs"
    cd build/test
    ctest --output-on-failure -j "$jobs"
    ;;
  *)
    echo "usage: $0 run [arguments] | test" >&2
    exit 2
    ;;
esac
