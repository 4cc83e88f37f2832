#!/usr/bin/env bash
# Sets up this machine (Debian packages), builds the tests with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every test. The exit status is the
# tests' result. Tests that need X run against an Xvfb server started here.
#   ./test.sh [ctest arguments]     e.g. ./test.sh -L colormodels
set -euo pipefail
cd "$(dirname "$0")"
export DEBIAN_FRONTEND=noninteractive

./scripts/install-deps

build=${VZ_BUILD_DIR:-build/test}
jobs=$(nproc)
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=ON \
      -DVZ_TESTS=ON -DVZ_BENCH=ON >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

# One X server for the whole run; tests that need another depth or extension
# set start their own.
xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; wait 2>/dev/null || true; }
trap cleanup EXIT
if command -v Xvfb >/dev/null; then
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$fifo" </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 20 number <"$fifo" || number=""
  rm -f "$fifo"
  if [ -n "$number" ]; then
    export DISPLAY=":$number"
  else
    echo "test.sh: Xvfb did not start; tests that need X are skipped" >&2
    unset DISPLAY
  fi
fi

status=0
# Lint: every tracked C and C++ file formatted by its folder's
# .clang-format (scripts/format-check lists the ones that are not); a
# failure fails the run, after the tests have run. VZ_SKIP_LINT=1 leaves it out.
if [ -z "${VZ_SKIP_LINT:-}" ]; then
  ./scripts/format-check || status=1
fi
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 600 "$@") || status=$?

# The threading tests again under ThreadSanitizer (scripts/tsan), for a full
# run or one that names the base label; VZ_SKIP_TSAN=1 leaves them out.
if [ -z "${VZ_SKIP_TSAN:-}" ] && { [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx base; }; then
  ./scripts/tsan || status=1
fi
exit $status
