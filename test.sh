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
# VZ_JOBS caps the build's and the run's parallel jobs (default: every core).
jobs=${VZ_JOBS:-$(nproc)}
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVZ_SANITIZE=ON \
      -DVZ_TESTS=ON -DVZ_BENCH=ON >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$jobs"

# Nothing the run starts outlives it, however it ends (failure, Ctrl-C, a
# kill): the X server and ctest get a signal from the kernel when this script
# dies, ctest and the tests run in a process group of their own that the
# cleanup ends, each test's own servers and programs end with their test
# process (tests/support), and temporary files go into one folder removed at
# the end.
xvfb_pid=""
ctest_pid=""
run_tmp=""
cleanup() {
  # Every step runs, whatever has already gone (a Ctrl-C reaches the X
  # server too).
  set +e
  if [ -n "$ctest_pid" ]; then
    kill -TERM -- "-$ctest_pid" 2>/dev/null
    # The folder goes once the tests have: one still ending could put its
    # own folders back into it after it was removed.
    for _ in $(seq 100); do
      kill -0 -- "-$ctest_pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL -- "-$ctest_pid" 2>/dev/null
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  [ -n "$run_tmp" ] && rm -rf "$run_tmp"
  return 0
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
# No dot in the name: some checks read a name's extension from its last dot.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/vztest-run-XXXXXX")
export TMPDIR="$run_tmp"

# One X server for the whole run; tests that need another depth or extension
# set start their own.
if command -v Xvfb >/dev/null; then
  fifo="$run_tmp/xvfb.fifo"
  mkfifo "$fifo"
  setpriv --pdeathsig TERM \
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
# setsid makes ctest the leader of a new process group (it is not one
# already as a job of this script), the group the cleanup ends.
(cd "$build" && exec setsid setpriv --pdeathsig TERM \
   ctest --output-on-failure -j "$jobs" --timeout 600 "$@") &
ctest_pid=$!
wait "$ctest_pid" || status=$?
ctest_pid=""

# The threading tests again under ThreadSanitizer (scripts/tsan), for a full
# run or one that names the base label; VZ_SKIP_TSAN=1 leaves them out.
if [ -z "${VZ_SKIP_TSAN:-}" ] && { [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx base; }; then
  ./scripts/tsan || status=1
fi
exit $status
