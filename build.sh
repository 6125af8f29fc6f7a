#!/usr/bin/env bash
# Builds and runs Quadrel, or builds and runs its tests.
#   ./build.sh run    install what is missing, build optimised, start the application
#   ./build.sh test   install what is missing, build with sanitizers, run every test
#   ./build.sh fuzz [seconds]
#                     fuzz each libFuzzer target at random for that long (default 300 s),
#                     minimizing each crash into the target's regressions folder
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build ccache pkg-config python3
          qtbase5-dev qtbase5-dev-tools libqt5svg5-dev qtpdf5-dev qttools5-dev qttools5-dev-tools
          xvfb xauth clang libclang-rt-14-dev locales binutils libxxhash-dev)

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
  fuzz)
    install_missing
    seconds=${2:-300}
    cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQD_SANITIZE=ON
    targets=()
    for f in build/test/fuzz-targets/*; do targets+=("$(basename "$f")_build"); done
    cmake --build build/test -j "$jobs" --target "${targets[@]}"
    failed=0
    for f in build/test/fuzz-targets/*; do
      name=$(basename "$f")
      { read -r binary; read -r seeds; read -r regressions; read -r work; } < "$f"
      mkdir -p "$work/corpus" "$work/crashes"
      inputs=("$work/corpus" "$seeds")
      [ -d "$regressions" ] && inputs+=("$regressions")
      echo "== $name: fuzzing for $seconds s"
      rm -f "$work/crashes/"*
      if "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=8192 \
           -artifact_prefix="$work/crashes/" "${inputs[@]}" > "$work/fuzz.log" 2>&1; then
        echo "   no crash"
        continue
      fi
      failed=1
      mkdir -p "$regressions"
      for crash in "$work/crashes/"*; do
        [ -f "$crash" ] || continue
        out="$regressions/$(basename "$crash")"
        if ! "$binary" -minimize_crash=1 -max_total_time=60 -runs=100000 \
               -exact_artifact_path="$out" "$crash" > "$work/minimize.log" 2>&1 || [ ! -s "$out" ]; then
          cp "$crash" "$out"
        fi
        echo "   crash kept as $out (log: $work/fuzz.log)"
      done
    done
    exit "$failed"
    ;;
  *)
    echo "usage: $0 run [arguments] | test | fuzz [seconds]" >&2
    exit 2
    ;;
esac
