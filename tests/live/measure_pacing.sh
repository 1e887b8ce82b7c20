#!/usr/bin/env bash
# How evenly the real program's frames reach a display: runs it twice in its
# own Xvfb (1024x768, sound on SDL's dummy driver), for the whole show or for
# SECONDS seconds of it, and prints
# - on its own 60 Hz clock (DEMO_DISPLAY_FOLLOW_REFRESH=0, as before it
#   followed the display): the present probe's log replayed against simulated
#   displays of 59.94, 60, 60.05, 120, 144 and 165 Hz, own clock against the
#   display's refresh (pacing-report presents);
# - on Xvfb's own refresh through the Present extension, the lock forced
#   (DEMO_DISPLAY_LOCK=1, as Xvfb's made-up refresh may be off 60 Hz): the
#   refresh of every frame as the X server stamped it (pacing-report stamps).
# Run it on a quiet machine; stalls of a busy one are counted apart.
#
#   measure_pacing.sh DEMO PRESENT_PROBE_LIB PACING_REPORT [SECONDS]
set -u
demo=$1 probe=$2 report=$3 seconds=${4:-}
source "$(dirname "$0")/xvfb.sh"
work=$(mktemp -d)
start_xvfb 1024x768x24 || exit 1
# (after start_xvfb, whose own EXIT trap this replaces)
trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null; rm -rf "$work"' EXIT

# Runs the program with the given environment to its end, or until Escape after SECONDS.
run() {
  env "$@" DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$demo" 2>"$work/stderr" &
  local pid=$!
  if [ -n "$seconds" ]; then
    sleep $((seconds + 2))
    escape_ends_with_code_zero $pid || return 1
  else
    wait $pid || { echo "FAIL: exit code $?"; return 1; }
  fi
  grep '^Display: pacing' "$work/stderr"
}

echo "== On its own clock, replayed against simulated displays"
run DEMO_DISPLAY_FOLLOW_REFRESH=0 LD_PRELOAD="$probe" PRESENT_LOG="$work/presents" || exit 1
"$report" presents "$work/presents" || exit 1

echo "== On Xvfb's refresh through the Present extension, lock forced"
run DEMO_DISPLAY_LOCK=1 DEMO_PRESENT_LOG="$work/stamps" || exit 1
"$report" stamps "$work/stamps"
