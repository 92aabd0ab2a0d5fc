#!/usr/bin/env bash
# The show started at a moment near its end plays to its end and leaves with code 0; with
# --loop it starts again after its end and still leaves on Esc. Run from an empty folder,
# under Xvfb with a window manager; the end is taken from demo-render's timeline.
# usage: start_and_loop_test.sh DEMO DEMO_RENDER DATA_DIR
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
in_xvfb "$@"
demo=$(realpath "$1")
render=$(realpath "$2")
data=$(realpath "$3")
work=$(mktemp -d)
openbox >/dev/null 2>&1 & wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

end=$("$render" --data "$data" --timeline 2> render.txt | jq -s '.[-1].end')
at=$(jq -n "$end - 4")

# Near the end: the rest of the show, then the natural end, nothing printed after the
# loading line. A show that does not end is stopped by the guard.
out=$(timeout -s INT 90 "$demo" --at "$at" && echo "exit=0" || echo "exit=$?")
[ "$out" = "$loading"exit=0 ] || fail "--at $at: $out"
echo "ok: --at $at (4 s before the end) plays to the end and exits 0"

# Looping: the loading line again once the first show has ended, the show still running
# then in its window, and Esc (held until the show looks at it) still leaving with the
# farewell line.
"$demo" --loop --at "$at" > out.txt & pid=$!
for _ in $(seq 600); do
  [ "$(grep -o "$loading" out.txt | wc -l)" -ge 2 ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
[ "$(grep -o "$loading" out.txt | wc -l)" -ge 2 ] || fail "--loop: not started again: $(cat out.txt)"
kill -0 $pid 2>/dev/null || fail "--loop: ended after its first end: $(cat out.txt)"
w=$(show_window)
[ -n "$w" ] || fail "--loop: no window after the first end"
xdotool windowfocus "$w" keydown Escape 2>/dev/null || true
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
xdotool keyup Escape 2>/dev/null || true
kill -0 $pid 2>/dev/null && { kill -INT $pid; fail "--loop: Esc not heard"; }
wait $pid && code=0 || code=$?
[ $code -eq 0 ] && [ "$(cat out.txt)" = "$loading"$'\n'"$loading"$'\n'"$farewell" ] ||
  fail "--loop: exit $code after Esc, printed: $(cat out.txt)"
echo "ok: --loop plays again after the end and leaves on Esc"
