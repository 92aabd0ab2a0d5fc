#!/usr/bin/env bash
# The show with no display to open: after the loading line it says so and leaves with
# exit code 1, without a crash, and within a few seconds.
# usage: no_display_test.sh DEMO DATA_DIR
set -uo pipefail
source "$(dirname "$0")/live_helpers.sh"
demo=$(realpath "$1")
cd "$2"
no_display='demo: no display to show the picture on (is DISPLAY set?)'

out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy \
  timeout -s KILL 20 "$demo" 2>&1)
code=$?
expected="$loading"$'\n'"$no_display"
if [ "$code" -ne 1 ] || [ "$out" != "$expected" ]; then
  echo "FAIL: exit $code, output:"
  echo "$out"
  exit 1
fi
echo "ok: no display, exit 1 with the line"
