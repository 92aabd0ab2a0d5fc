#!/usr/bin/env bash
# The gentle mode in a real window under Xvfb: seconds of the rotozoomer captured from the
# window as it is shown, at the display's 70 frames a second, then counted by the same
# flash counter as the exports: the picture moves, and nothing flashes over the limit.
# usage: gentle_window_test.sh DEMO DEMO_RENDER DATA_DIR
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
in_xvfb "$@"
demo=$(realpath "$1")
render=$(realpath "$2")
cd "$3"
work=$(mktemp -d)
pid=""
# A job started in the background of a script does not hear SIGINT: it is ended.
trap '[ -z "$pid" ] || kill $pid 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

"$demo" --window --gentle --at 40.5 > "$work/out.txt" 2>&1 & pid=$!
for _ in $(seq 200); do [ -n "$(show_window)" ] && break; sleep 0.1; done
w=$(show_window)
[ -n "$w" ] || fail "no window"

# The show catches up with its moment unseen, the window black until it goes on live.
until=$((SECONDS + 60))
while [ $SECONDS -lt $until ]; do
  mean=$(import -window "$w" png:- 2>/dev/null | convert - -format '%[fx:mean > 0.02]' info:) || true
  [ "$mean" = 1 ] && break
done
[ "$mean" = 1 ] || fail "the window stayed black"

# A grab is stamped when it is taken and holds the picture shown last before it: a capture
# that falls behind the display moves each flash it sees later by as much, and brings flashes
# closer together than they were shown (at 960x720 on a busy machine, 13 grabs a second).
# A small window keeps the grabs cheap, so that they keep up with the display.
xdotool windowsize --sync "$w" 320 240 || fail "the window was not resized"
ffmpeg -nostdin -v error -f x11grab -framerate 70 -draw_mouse 0 -window_id "$w" -t 5 -i "$DISPLAY" \
  -c:v ffv1 "$work/capture.mkv" || fail "no capture of the window"
kill $pid 2>/dev/null || true
wait $pid || true
pid=""

report=$("$render" --flash-report-of "$work/capture.mkv") || fail "no report: $report"
echo "$report"
echo "grabs: $(ffprobe -v error -select_streams v -count_packets -show_entries stream=nb_read_packets \
  -of csv=p=0 "$work/capture.mkv") in 5 s"
case "$report" in
  *"flash report: nothing over the limit, at worst 0.0 "*) fail "the capture did not move" ;;
esac
# The capture starts mid-show: the counter's first picture has no past, so a region caught
# mid-swing makes one transition more than the filter, which saw the swing begin, counted.
# Only a run within the capture's first second can be that one.
late=$(grep -E ' s to .* s: ' <<< "$report" | grep -Ev '^- 0\.00 s to 0\.[0-9]{2} s:' || true)
[ -z "$late" ] || fail "flashes over the limit in the window"
echo "ok: nothing over the limit in the window after the counter's first second"

