#!/usr/bin/env bash
# The program's own way to sound, under the emulator: on a virtual X server with a private
# PulseAudio server, it says it plays through the sound server, the server holds its stream and
# the null sink plays it, and Escape ends the program with code 0.
#   sound_server_test.sh DEMO
set -u
program=$1
live="$(dirname "$0")/../live"
source "$live/xvfb.sh"
source "$live/pulse.sh"
out=$(mktemp)
start_xvfb 1024x768x24 || exit 1
demo=""
trap '[ -n "$demo" ] && kill $demo 2>/dev/null; stop_pulse; kill $XVFB_PID 2>/dev/null; rm -f "$out"' EXIT
start_pulse || exit 1
fail() {
  echo "FAIL: $*"
  cat "$out"
  exit 1
}

"$program" 2>"$out" &
demo=$!
visible_window "^TAVRIN TEST PROGRAM$" >/dev/null || fail "no window"
# The stream is made when the pause before the music ends.
streams=0
for _ in $(seq 1 100); do
  streams=$(pactl list short sink-inputs | wc -l)
  ((streams > 0)) && break
  sleep 0.05
done
((streams == 1)) || fail "the server holds $streams streams, not the program's one"
grep -q "^Sound: playing through the sound server" "$out" || fail "stderr does not name the server"
sleep 1
state=$(pactl list short sinks | awk '{print $NF}')
[ "$state" = RUNNING ] || fail "the null sink is $state, not playing"
escape_ends_with_code_zero "$demo" || fail "Escape"
echo "1 passed, 0 failed"
