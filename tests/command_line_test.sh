#!/usr/bin/env bash
# Every program answers --help (usage on standard output) and --version (its name and
# version), exit code 0; the show takes its options and refuses any other argument or a
# bad value with one line on standard error and exit code 2, before it starts; demo-render
# refuses a time past the show's latest moment as the show does.
# usage: command_line_test.sh VERSION DEMO DEMO_RENDER DEMO_PICTURE DEMO_DATA
set -uo pipefail
version=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

run() {  # PROGRAM ARGS...: fills $code, $out, $err
  env -u DISPLAY SDL_AUDIODRIVER=dummy timeout -s KILL 10 "$@" > "$work/out" 2> "$work/err"
  code=$?
  out=$(cat "$work/out")
  err=$(cat "$work/err")
}

for program in "$@"; do
  name=$(basename "$program")
  run "$program" --help
  [ $code -eq 0 ] && [ -z "$err" ] && grep -qi "^usage: $name" <<< "$out" ||
    fail "$name --help: exit $code, stdout '$out', stderr '$err'"
  run "$program" --version
  [ $code -eq 0 ] && [ "$out" = "$name $version" ] && [ -z "$err" ] ||
    fail "$name --version: exit $code, stdout '$out', stderr '$err'"
done

demo=$1
usage='usage: demo \[--window\] \[--at SECONDS\] \[--loop\] \[--gentle\] \[--subtitles\] | --help | --version'
# The latest start moment as the help (and so the manual page) gives it.
latest=$("$demo" --help | sed -n 's/.*--at SECONDS .*(0 to \([0-9]*\)).*/\1/p')
[ -n "$latest" ] || fail "demo --help gives no latest moment for --at"
for args in "x" "--bogus" "-v" "data.002 data.000" "--window x" "--at" "--at -1" "--at x" \
            "--at 5s" "--at nan" "--at inf" "--at $((latest + 1))" "--loop --at" "--subtitles x"; do
  # shellcheck disable=SC2086 # each row is split into its arguments
  run "$demo" $args
  [ $code -eq 2 ] && [ -z "$out" ] && [ "$(wc -l < "$work/err")" -eq 1 ] &&
    grep -q "^demo: .*$usage" <<< "$err" ||
    fail "demo $args: exit $code, stdout '$out', stderr '$err'"
done
run "$demo" --at ''
[ $code -eq 2 ] || fail "demo --at '': exit $code, stderr '$err'"
# Good options pass the command line: without a display the show then says so.
for args in "--window" "--loop" "--at 0" "--at 12.5" "--window --at 190 --loop" "--at $latest" "--subtitles"; do
  # shellcheck disable=SC2086 # each row is split into its arguments
  run "$demo" $args
  [ $code -eq 1 ] && grep -q "no display" <<< "$out" ||
    fail "demo $args: exit $code, stdout '$out', stderr '$err'"
done
# demo-render takes its times up to the same moment.
render=$2
for option in --at --every --from --to --esc-at --max-seconds; do
  run "$render" --data . "$option" $((latest + 1))
  [ $code -eq 2 ] && grep -q "not a time in seconds: $((latest + 1))" <<< "$err" ||
    fail "demo-render $option $((latest + 1)): exit $code, stderr '$err'"
done
[ $failed -eq 0 ] && echo "ok: --help and --version everywhere, the show's options, refusals of others"
exit $failed
