#!/usr/bin/env bash
# Sets up this machine (Debian packages), builds the editor in an optimised
# build and starts it, loading the files given: ./run.sh [files]
set -euo pipefail
cd "$(dirname "$0")"
export DEBIAN_FRONTEND=noninteractive
./scripts/install-deps
build=build/run
mkdir -p "$build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVZ_TESTS=OFF -DVZ_BENCH=OFF >"$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "$(nproc)"
if [ ! -x "$build/editor/vizavuv" ]; then
  echo "run.sh: the editor program is not part of this build yet" >&2
  exit 1
fi
# The LADSPA plug-ins of the Debian packages become the audio effects, unless
# LADSPA_PATH already names where to find them.
export LADSPA_PATH="${LADSPA_PATH:-/usr/lib/ladspa}"
exec "$build/editor/vizavuv" "$@"
