#!/usr/bin/env bash
# The window as a viewer meets it, under Xvfb with a window manager: the picture at 4:3
# in a letterbox at several window sizes, F11 and Alt+Enter toggling fullscreen and back,
# closing the window leaving like Esc, and the console lines in a terminal and in a pipe.
# usage: window_test.sh DEMO DATA_DIR
set -euo pipefail
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
demo=$(realpath "$1")
cd "$2"
export SDL_AUDIODRIVER=dummy
loading='Lataa... Laskee... Tutkii... Purkaa... Odota.'
farewell='Mixi? Oi, mixi? Mixi kezkeydid?'
work=$(mktemp -d)
openbox >/dev/null 2>&1 & wm=$!
trap 'kill $wm 2>/dev/null; rm -rf "$work"' EXIT
sleep 0.5

fail() { echo "FAIL: $*"; exit 1; }

window() { xdotool search --name '^demo$' 2>/dev/null | head -n 1; }

start_demo() {
  "$demo" > "$work/out.txt" 2>&1 & pid=$!
  for _ in $(seq 50); do [ -n "$(window)" ] && break; sleep 0.1; done
  w=$(window)
  [ -n "$w" ] || fail "no window"
}

# The box the picture fills in a WxH window must be the largest 4:3 box centred in it.
# The montage's background flashes white and grey every few frames: screenshots are
# taken until one shows the whole box, for at most a few seconds.
expect_letterbox() {
  local width=$1 height=$2 w43=$1 h43=$(($1 * 3 / 4))
  if [ $h43 -gt "$height" ]; then h43=$height; w43=$((height * 4 / 3)); fi
  local want="$w43 $h43 $(((width - w43) / 2)) $(((height - h43) / 2))" got="" box
  local until=$((SECONDS + 6))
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

geometry() { xdotool getwindowgeometry "$w" | awk '/Geometry/ {print $2}'; }

start_demo
sleep 9  # into the word montage
expect_letterbox 960 720
for size in "1200 600" "640 800"; do
  xdotool windowsize "$w" $size
  sleep 0.3
  expect_letterbox $size
done
# Held past a poll point: a tap shorter than a frame is not seen, as on the old machine.
xdotool windowactivate --sync "$w" keydown Escape
sleep 0.5
xdotool keyup Escape
wait $pid || fail "exit code $? after Esc"

start_demo
xdotool windowsize "$w" 640 800
sleep 9
for keys in F11 alt+Return; do
  xdotool windowactivate --sync "$w" key $keys
  sleep 0.6
  [ "$(geometry)" = 1280x1024 ] || fail "$keys: not fullscreen ($(geometry))"
  expect_letterbox 1280 1024
  xdotool key $keys
  sleep 0.6
  [ "$(geometry)" = 640x800 ] || fail "$keys again: not back to the window ($(geometry))"
  echo "ok: $keys toggles fullscreen and back"
done
xdotool windowactivate --sync "$w" key alt+F4
wait $pid || fail "exit code $? after closing the window"
[ "$(cat "$work/out.txt")" = "$loading"$'\n'"$farewell" ] || fail "closing: $(cat "$work/out.txt")"
echo "ok: closing the window leaves like Esc"

# The console: light cyan in a terminal, plain in a pipe.
script -qec "timeout --preserve-status -s INT 1 '$demo'" /dev/null > "$work/tty.txt" || true
grep -q $'\e\\[96mLataa' "$work/tty.txt" || fail "no light cyan in a terminal: $(od -c "$work/tty.txt" | head -3)"
timeout --preserve-status -s INT 1 "$demo" > "$work/pipe.txt" || true
[ "$(cat "$work/pipe.txt")" = "$loading"$'\n'"$farewell" ] || fail "piped: $(od -c "$work/pipe.txt" | head)"
echo "ok: light cyan in a terminal, plain in a pipe"
