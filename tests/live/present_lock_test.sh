#!/usr/bin/env bash
# The real program on Xvfb's refresh through the Present extension, the lock
# forced (DEMO_DISPLAY_LOCK=1: Xvfb's refresh is made up), for 8 s of the
# show: as the X server stamped them, every frame that was on time went on
# the refresh right after its predecessor's, none was skipped, and stderr
# says the show paces on the display's refresh. Frames the machine handed
# over too late for their refresh (stalls) are counted apart; most must be
# on time.
#
#   present_lock_test.sh DEMO PACING_REPORT
set -u
demo=$1 report=$2
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 || exit 1
log=$(mktemp) said=$(mktemp)
DEMO_DISPLAY_LOCK=1 DEMO_PRESENT_LOG="$log" DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$demo" \
  2>"$said" &
demo_pid=$!
sleep 10
escape_ends_with_code_zero $demo_pid || exit 1
summary=$("$report" stamps "$log")
echo "$summary"
rm -f "$log"
grep -q "^Display: pacing on the display's refresh at .* a frame every refresh (Present on X11), forced by DEMO_DISPLAY_LOCK" "$said" ||
  { echo "FAIL: stderr does not say the lock was forced: $(cat "$said")"; exit 1; }
read -r frames on_time late skipped < <(echo "$summary" |
  sed -n 's/^\([0-9]*\) paced frames .*: \([0-9]*\) on their target refresh, \([0-9]*\) on a later one (stalls), \([0-9]*\) skipped$/\1 \2 \3 \4/p')
steps=$(echo "$summary" | sed -n 's/^refreshes from one frame to the next, frames on target: *//p')
if [ -z "${frames:-}" ] || [ "$frames" -lt 300 ]; then
  echo "FAIL: too few paced frames (${frames:-none})"
  exit 1
fi
if [ "$skipped" -ne 0 ] || [ "$steps" != "1: $on_time" ] || [ $((on_time * 2)) -lt "$frames" ]; then
  echo "FAIL: frames skipped, or frames on time more than one refresh apart, or too few on time"
  exit 1
fi
echo "1 passed, 0 failed"
