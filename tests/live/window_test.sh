#!/usr/bin/env bash
# The window as a viewer meets it, under Xvfb with and without a window manager: the
# whole screen by default and a window with --window, the picture at 4:3 in a letterbox at
# several window sizes, F11 and Alt+Enter toggling fullscreen and back, closing the window
# leaving like Esc, and the console lines in a terminal and in a pipe.
# usage: window_test.sh DEMO DATA_DIR
set -euo pipefail
source "$(dirname "$0")/live_helpers.sh"
in_xvfb "$@"
demo=$(realpath "$1")
cd "$2"
work=$(mktemp -d)
wm=""
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

# The demo must leave within a few seconds of being told to.
ended() {
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  kill -0 $pid 2>/dev/null && { kill $pid; fail "still running ${SECONDS}s: $1"; }
  wait $pid
}

start_demo() {  # OPTIONS...
  "$demo" "$@" > "$work/out.txt" 2>&1 & pid=$!
  for _ in $(seq 50); do [ -n "$(show_window)" ] && break; sleep 0.1; done
  w=$(show_window)
  [ -n "$w" ] || fail "no window"
}

# The box the picture fills in a WxH window must be the largest 4:3 box centred in it.
# The montage's background flashes white and grey every few frames: screenshots are
# taken until one shows the whole box. A loaded machine may still be showing the titles
# (green words on black) when the montage is due, so the wait is a generous one.
expect_letterbox() {
  local width=$1 height=$2 w43=$1 h43=$(($1 * 3 / 4))
  if [ $h43 -gt "$height" ]; then h43=$height; w43=$((height * 4 / 3)); fi
  local want="$w43 $h43 $(((width - w43) / 2)) $(((height - h43) / 2))" got="" box
  local until=$((SECONDS + 30))
  while [ $SECONDS -lt $until ]; do
    box=$(import -window "$w" png:- | convert - -bordercolor black -border 1 -fuzz 12% -trim \
      -format '%w %h %X %Y' info: 2>/dev/null) || continue
    set -- $box
    got="$1 $2 $(($3 - 1)) $(($4 - 1))"
    [ "$got" = "$want" ] && break
  done
  [ "$got" = "$want" ] || fail "window ${width}x${height}: picture box $got, expected $want"
  echo "ok: window ${width}x${height} shows the picture at $want"
}

# Keys go to the demo's window, activated through the window manager when it answers.
press_focus() {
  [ -z "$wm" ] || timeout 5 xdotool windowactivate --sync "$w" >/dev/null 2>&1
  timeout 5 xdotool windowfocus --sync "$w" >/dev/null 2>&1
  sleep 0.2  # the focus event reaches the program before the key
}

press() {
  press_focus
  xdotool key "$@"
}

# Esc held for a moment, as a person presses it: the show looks at the key at its poll
# points, and a tap shorter than a frame can fall between two of them.
hold_esc() {
  press_focus
  xdotool keydown Escape
  sleep 0.3
  xdotool keyup Escape
}



geometry() { xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}'; }

# The window must take the size asked for; the window manager may take a moment.
expect_geometry() {  # SIZE WHAT
  for _ in $(seq 50); do [ "$(geometry)" = "$1" ] && return; sleep 0.1; done
  fail "$2: $(geometry), expected $1"
}

# No window manager, as on a bare party or exhibition screen: nobody answers the request
# for the full screen, and the show must still fill it and switch.
start_demo
expect_geometry 1280x1024 "without a window manager"
press F11
expect_geometry 960x720 "without a window manager, F11 from the full screen"
press F11
expect_geometry 1280x1024 "without a window manager, F11 from the window"
sleep 9
expect_letterbox 1280 1024
echo "ok: without a window manager, the show fills the screen and F11 switches"
hold_esc
ended "after Esc" || fail "exit code $? after Esc"

openbox >/dev/null 2>&1 & wm=$!
sleep 0.5
start_demo
expect_geometry 1280x1024 "without options"
sleep 9
expect_letterbox 1280 1024
press F11
expect_geometry 960x720 "F11 from the full screen"
echo "ok: full screen without options, F11 leaves it for a window"
hold_esc
ended "after Esc" || fail "exit code $? after Esc"

start_demo --window
expect_geometry 960x720 "with --window"
sleep 9  # into the word montage
expect_letterbox 960 720
for size in "1200 600" "640 800"; do
  xdotool windowsize "$w" $size
  sleep 0.3
  expect_letterbox $size
done
hold_esc
ended "after Esc" || fail "exit code $? after Esc"

start_demo --window
xdotool windowsize "$w" 640 800
sleep 9
for keys in F11 alt+Return; do
  press $keys
  expect_geometry 1280x1024 "$keys: not fullscreen"
  expect_letterbox 1280 1024
  press $keys
  expect_geometry 640x800 "$keys again: not back to the window"
  echo "ok: $keys toggles fullscreen and back"
done
press alt+F4
ended "after closing the window" || fail "exit code $? after closing the window"
[ "$(cat "$work/out.txt")" = "$loading"$'\n'"$farewell" ] || fail "closing: $(cat "$work/out.txt")"
echo "ok: closing the window leaves like Esc"

# The console: light cyan in a terminal, plain in a pipe.
script -qec "timeout --preserve-status -s INT 1 '$demo' --window" /dev/null > "$work/tty.txt" || true
grep -q $'\e\\[96mLataa' "$work/tty.txt" || fail "no light cyan in a terminal: $(od -c "$work/tty.txt" | head -3)"
timeout --preserve-status -s INT 1 "$demo" > "$work/pipe.txt" || true
[ "$(cat "$work/pipe.txt")" = "$loading"$'\n'"$farewell" ] || fail "piped: $(od -c "$work/pipe.txt" | head)"
echo "ok: light cyan in a terminal, plain in a pipe"
