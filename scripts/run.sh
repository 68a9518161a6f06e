#!/usr/bin/env bash
# Installs what is missing, builds Lumarind in the release preset and starts
# it. On a machine without a display it runs the program for a few seconds on
# a private X server instead and writes a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run
# The capture tool (used when there is no display) drives the program through
# XTest; until the run set carries libxtst-dev, the test set brings it.
if ! pkg-config --exists xtst 2>/dev/null; then
  scripts/install-deps.sh test
fi

# The tests and benchmarks are configured when their libraries are there;
# running needs only the program and the capture tool, so only they are built.
tests=OFF; pkg-config --exists gtest 2>/dev/null && tests=ON
bench=OFF; pkg-config --exists benchmark 2>/dev/null && bench=ON
cmake --preset release -DBUILD_TESTING=$tests -DLUMARIND_BENCH=$bench >/dev/null
cmake --build --preset release --target lumarind lumarind-capture

bin=build/release/bin
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec "$bin/lumarind"
fi

if [ -z "${DISPLAY:-}" ]; then
  echo "run.sh: no display (DISPLAY is not set)."
else
  echo "run.sh: cannot open the display \"$DISPLAY\"."
fi
shot="$PWD/build/release/lumarind-screenshot.png"
echo "run.sh: running Lumarind for 3 seconds on a private X server (Xvfb) instead."
"$bin/lumarind-capture" wait 3000 shot "$shot"
echo "run.sh: screenshot: $shot"
