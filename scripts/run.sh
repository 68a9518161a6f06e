#!/usr/bin/env bash
# Installs what is missing, builds Lumarind in the release preset and starts
# it. On a machine without a display it runs the program for a few seconds on
# a private X server instead and writes a screenshot.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh run

# Running needs only the program and the capture tool (used when there is no
# display), so only they are configured and built: no installed or missing
# test package can stop this configure.
cmake --preset release -DBUILD_TESTING=OFF -DLUMARIND_BENCH=OFF -DLUMARIND_CAPTURE=ON >/dev/null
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
