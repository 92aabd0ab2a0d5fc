# Shared by the live tests (sourced): the show's lines, its window, Esc held as a person
# holds it.
loading='Lataa... Laskee... Tutkii... Purkaa... Odota.'
farewell='Mixi? Oi, mixi? Mixi kezkeydid?'
window_title='^Music Demo$'
export SDL_AUDIODRIVER=dummy

# Runs the calling script again under Xvfb unless it has a display. xvfb-run does not
# wait for the server it stops: a display number just given back can still lose its
# socket to the leaving server, so the search for a free one starts at a random number.
# The server must not reset when its last client leaves: a show started at that moment
# finds no display.
in_xvfb() {
  [ -n "${DISPLAY:-}" ] ||
    exec xvfb-run -a -n $((100 + RANDOM % 900)) -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
}

show_window() { xdotool search --name "$window_title" 2>/dev/null | head -n 1; }

# DEMO started in FOLDER, and two seconds after its window shows, Esc held down in it
# until the show leaves, for up to ten seconds (a tap shorter than a frame is not seen,
# as on the old machine). Prints what the show wrote and "exit=CODE"; a guard stops a
# show that did not hear Esc, and says so.
esc_run() {
  local demo=$1 folder=$2 out code
  out=$(mktemp)
  (cd "$folder" && exec "$demo") > "$out" & local pid=$!
  for _ in $(seq 200); do [ -n "$(show_window)" ] && break; sleep 0.1; done
  [ -n "$(show_window)" ] || echo "no window after 20 s" >> "$out"
  sleep 2
  xdotool windowfocus "$(show_window)" keydown Escape 2>/dev/null || true
  for _ in $(seq 100); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  xdotool keyup Escape 2>/dev/null || true
  ( sleep 10; echo 'not heard: interrupted after 20 s' >> "$out"; kill $pid ) \
    >/dev/null 2>&1 & local guard=$!
  wait $pid && code=0 || code=$?
  kill $guard 2>/dev/null || true
  cat "$out"
  rm -f "$out"
  echo "exit=$code"
}

# What esc_run printed must be the loading line, the farewell line and exit code 0.
expect_farewell() {  # OUTPUT WHAT
  if [ "$1" = "$loading"$'\n'"$farewell"$'\n'exit=0 ]; then
    echo "ok: $2"
  else
    echo "FAIL: $2: $1"
    exit 1
  fi
}
