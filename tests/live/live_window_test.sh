#!/usr/bin/env bash
# The show in a real window under Xvfb with SDL's dummy sound: it opens its window,
# plays, and leaves cleanly; with Esc sent through the window system it says goodbye.
# usage: live_window_test.sh DEMO DATA_DIR
set -euo pipefail
demo=$(realpath "$1")
data=$2
loading='Lataa... Laskee... Tutkii... Purkaa... Odota.'
farewell='Mixi? Oi, mixi? Mixi kezkeydid?'
export SDL_AUDIODRIVER=dummy

run_in_xvfb() {  # script run with DISPLAY set
  xvfb-run -a -s "-screen 0 1280x1024x24" bash -c "$1"
}

# Natural end (or a timeout when the show is long: then it must still be running well).
out=$(cd "$data" && run_in_xvfb "timeout --preserve-status -s INT 8 '$demo'; echo \"exit=\$?\"")
case "$out" in
  "$loading"exit=0) echo "ok: natural end, nothing printed after the loading line" ;;
  "$loading"$'\n'"$farewell"$'\n'exit=0) echo "ok: interrupted after 8 s, farewell line" ;;
  *) echo "unexpected output: $out"; exit 1 ;;
esac

# Esc held down in the window for half a second, two seconds in (a tap shorter than a
# frame is not seen, as on the old machine); the guard's line fails the test.
out=$(cd "$data" && run_in_xvfb "
  '$demo' > out.txt & pid=\$!
  for i in \$(seq 50); do xdotool search --name '^demo\$' >/dev/null 2>&1 && break; sleep 0.1; done
  sleep 2
  w=\$(xdotool search --name '^demo\$' | head -n 1)
  xdotool windowfocus \$w keydown Escape 2>/dev/null || true
  sleep 0.5
  xdotool keyup Escape 2>/dev/null || true
  ( sleep 20; echo 'not heard: interrupted after 20 s' > guard.txt; kill -INT \$pid ) >/dev/null 2>&1 & guard=\$!
  wait \$pid; code=\$?; kill \$guard 2>/dev/null; cat out.txt guard.txt 2>/dev/null; rm -f out.txt guard.txt
  echo \"exit=\$code\"")
case "$out" in
  "$loading"exit=0) echo "ok: the show ended before Esc" ;;
  "$loading"$'\n'"$farewell"$'\n'exit=0) echo "ok: Esc gives the farewell line" ;;
  *) echo "unexpected output after Esc: $out"; exit 1 ;;
esac
