#!/usr/bin/env bash
# The show started at a moment plays on from there in real time, its scenes changing on
# their rows; started near its end it plays its last seconds and leaves with code 0; with
# --loop it starts again after its end in the same window and still leaves on Esc. Run
# from an empty folder, under Xvfb with a window manager; the moments are taken from
# demo-render's timeline.
# usage: start_and_loop_test.sh DEMO DEMO_RENDER DATA_DIR
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
in_xvfb "$@"
demo=$(realpath "$1")
render=$(realpath "$2")
data=$(realpath "$3")
work=$(mktemp -d)
openbox >/dev/null 2>&1 & wm=$!
trap 'kill $wm ${pid:-} ${watch:-} 2>/dev/null; rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$render" --data "$data" --timeline > timeline.jsonl 2> render.txt
start_of() { jq -s "map(select(.name == \"$1\"))[0].start" timeline.jsonl; }
end=$(jq -s '.[-1].end' timeline.jsonl)
last=6
at=$(jq -n "$end - $last")
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }

# The window's brightest level and its mean level, 0 to 1, over a sample of its pixels
# (quicker to look at than the whole window); nothing once the window is gone (import can
# wait for ever on a window that closes under it).
levels() {
  timeout 10 import -silent -window "$1" miff:- 2>/dev/null |
    convert miff:- -sample 160x128! -format '%[fx:maxima] %[fx:mean]' info: 2>/dev/null
}
# Looks at the window until its levels meet CONDITION (awk, on max and mean), for up to
# LIMIT seconds; prints the milliseconds since START.
seen() {  # WINDOW CONDITION LIMIT START
  local deadline=$((SECONDS + $3)) level
  while [ $SECONDS -lt $deadline ]; do
    level=$(levels "$1")
    if [ -n "$level" ] && awk -v l="$level" \
         "BEGIN { split(l, v, \" \"); max = v[1]; mean = v[2]; exit !($2) }"; then
      ms_since "$4"
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# From a moment on, real time: started 7 s before the picture animation ends, the window
# shows the animation, then the black of the picture set, then the greetings. The show
# went live after it was started, so neither change may be seen sooner than its time from
# the moment (less a row) after the start, however late the window is looked at; a show
# whose waits after the moment go wrong brings them at once or very late.
black=$(start_of PreparePictureSet)
greetings=$(start_of PlayGreetings)
from=$(jq -n "$black - 7")
started=$(date +%s%N)
"$demo" --at "$from" > moment.txt & pid=$!
for _ in $(seq 200); do [ -n "$(show_window)" ] && break; sleep 0.1; done
w=$(show_window)
[ -n "$w" ] || fail "--at $from: no window"
live=$(seen "$w" "max > 0.5" 120 "$started") || fail "--at $from: the animation never showed"
# The black lasts less than two seconds: the greetings after it also tell the animation over.
dark=$(seen "$w" "max < 0.05 || mean > 0.25" 60 "$started") ||
  fail "--at $from: the animation never ended"
greeted=$(seen "$w" "mean > 0.25" 30 "$started") || fail "--at $from: no greetings"
kill $pid
wait $pid || true
awk -v from="$from" -v black="$black" -v greetings="$greetings" -v live="$live" \
    -v dark="$dark" -v greeted="$greeted" 'BEGIN {
  row = 200  # ms, more than a row of the song
  exit !(dark >= 1000 * (black - from) - row && greeted >= 1000 * (greetings - from) - row &&
         dark - live <= 1000 * (black - from) + 15000) }' ||
  fail "--at $from: animation seen at $live ms, over at $dark ms (due $black s)," \
       "greetings at $greeted ms (due $greetings s)"
echo "ok: --at $from plays on in real time: animation over at $dark ms, greetings at $greeted ms"

# Near the end: the last seconds played, not jumped over (the credits seen, the time they
# take taken), then the natural end, nothing printed after the loading line. A show that
# does not end is stopped by the guard.
started=$(date +%s%N)
timeout -s INT 90 "$demo" --at "$at" > end.txt & pid=$!
for _ in $(seq 200); do [ -n "$(show_window)" ] && break; sleep 0.1; done
w=$(show_window)
[ -n "$w" ] || fail "--at $at: no window"
seen "$w" "max > 0.3" 30 "$started" > /dev/null || fail "--at $at: the credits never showed"
wait $pid && code=0 || code=$?
took=$(ms_since "$started")
[ $code -eq 0 ] && [ "$(cat end.txt; echo .)" = "$loading." ] ||
  fail "--at $at: exit $code, printed: $(cat end.txt)"
[ "$took" -ge $((last * 1000 - 200)) ] || fail "--at $at: over after $took ms"
echo "ok: --at $at ($last s before the end) plays its last $took ms to the end and exits 0"

# Looping: the loading line again once the first show has ended, the show still running
# then in its window, and Esc (held until the show looks at it) still leaving with the
# farewell line.
"$demo" --loop --at "$at" > out.txt & pid=$!
for _ in $(seq 200); do [ -n "$(show_window)" ] && break; sleep 0.1; done
first=$(show_window)
[ -n "$first" ] || fail "--loop: no window"
# Watches the window: xprop leaves as soon as it is gone. (A new window may even get the
# old one's id, so the id alone does not tell.)
xprop -spy -id "$first" > /dev/null 2>&1 & watch=$!
for _ in $(seq 600); do
  [ "$(grep -o "$loading" out.txt | wc -l)" -ge 2 ] && break
  kill -0 $pid 2>/dev/null || break
  sleep 0.1
done
[ "$(grep -o "$loading" out.txt | wc -l)" -ge 2 ] || fail "--loop: not started again: $(cat out.txt)"
kill -0 $pid 2>/dev/null || fail "--loop: ended after its first end: $(cat out.txt)"
w=$(show_window)
[ -n "$w" ] || fail "--loop: no window after the first end"
kill -0 $watch 2>/dev/null && [ "$w" = "$first" ] ||
  fail "--loop: window $first closed at the end, $w opened"
kill $watch
xdotool windowfocus "$w" keydown Escape 2>/dev/null || true
for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
xdotool keyup Escape 2>/dev/null || true
kill -0 $pid 2>/dev/null && { kill $pid; fail "--loop: Esc not heard"; }
wait $pid && code=0 || code=$?
[ $code -eq 0 ] && [ "$(cat out.txt)" = "$loading"$'\n'"$loading"$'\n'"$farewell" ] ||
  fail "--loop: exit $code after Esc, printed: $(cat out.txt)"
echo "ok: --loop plays again after the end in the same window and leaves on Esc"
