#!/usr/bin/env bash
# The show in a real window under Xvfb with SDL's dummy sound: it opens its window,
# plays, and leaves cleanly; with Esc sent through the window system it says goodbye,
# in the data folder and in any other (the data beside the program is found).
# usage: live_window_test.sh DEMO DATA_DIR
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
in_xvfb "$@"
demo=$(realpath "$1")
data=$2

# Natural end (or a timeout when the show is long: then it must still be running well).
out=$(cd "$data" && timeout --preserve-status -s INT 8 "$demo" && echo "exit=0" || echo "exit=$?")
case "$out" in
  "$loading"exit=0) echo "ok: natural end, nothing printed after the loading line" ;;
  "$loading"$'\n'"$farewell"$'\n'exit=0) echo "ok: interrupted after 8 s, farewell line" ;;
  *) echo "unexpected output: $out"; exit 1 ;;
esac

expect_farewell "$(esc_run "$demo" "$data")" "Esc gives the farewell line"
elsewhere=$(mktemp -d)
trap 'rm -rf "$elsewhere"' EXIT
expect_farewell "$(esc_run "$demo" "$elsewhere")" "from an empty folder, the data beside the program"
