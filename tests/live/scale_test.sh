#!/usr/bin/env bash
# The real program full screen on a virtual 1920x1080 X server, the most common
# screen: by default the picture is 1280x960 between black bars, every picture
# pixel a 4x4 block, and equal to a frame the capture tool writes; with
# --scale fill it is 1440x1080, reaching past where the 4x picture ends.
#
#   scale_test.sh DEMO CAPTURE SCREEN_MATCH
set -u
demo=$1 capture=$2 screen_match=$3
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1920x1080x24 || exit 1
work=$(mktemp -d)
trap 'kill $XVFB_PID 2>/dev/null; wait $XVFB_PID 2>/dev/null; rm -f "$XVFB_NUMBER_FILE"; rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*"
  [ -n "${demo_pid:-}" ] && kill "$demo_pid" 2>/dev/null
  exit 1
}

# The first scenes cycle the palettes of fixed pictures: each of their frames is one the
# capture holds too.
"$capture" --frames "$work/frames" --to 8 2>/dev/null || fail "the capture tool failed"

save_screen_rgb() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1920x1080 -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$1"
}

# Prints "left top right bottom" of the pixels of a grey screenshot that are not black.
lit_box() {
  od -An -tu1 -v -w1920 "$1" | awk '
    { for (x = 1; x <= NF; x++) if ($x > 0) {
        if (!lit || x < l) l = x; if (!lit || x > r) r = x
        if (!lit) t = NR; b = NR; lit = 1 } }
    END { if (lit) print l - 1, t - 1, r - 1, b - 1; else print "none" }'
}

# Starts the program with the arguments given and waits for the first scene.
start_demo() {
  DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$demo" "$@" 2>"$work/said" &
  demo_pid=$!
  [ -n "$(visible_window "^TAVRIN TEST PROGRAM$")" ] || fail "no window appeared ($*)"
  grab_screen_until_lit "$work/grey" 960 540 1920 || fail "no picture in the middle ($*)"
}

start_demo
shots=()
for i in 1 2 3; do
  save_screen_rgb "$work/shot-$i.rgb"
  shots+=("$work/shot-$i.rgb")
  sleep 0.5
done
escape_ends_with_code_zero $demo_pid || exit 1
"$screen_match" "$work/frames" 1920x1080 1280x960+320+60 "${shots[@]}" ||
  fail "by default the picture is not the captured show at 4x, 1280x960 between black bars"

start_demo --scale fill
box=""
for i in $(seq 1 20); do
  grab_screen_grey "$work/grey"
  box=$(lit_box "$work/grey")
  read -r left top right bottom <<<"$box"
  [ "$box" != none ] && ((left < 320 || right >= 1600)) && break
  sleep 0.2
done
escape_ends_with_code_zero $demo_pid || exit 1
[ "$box" != none ] || fail "--scale fill: the screen stayed black"
((left >= 240 && right <= 1679 && top >= 0 && bottom <= 1079)) ||
  fail "--scale fill: lit pixels outside 1440x1080 at (240,0): $box"
((left < 320 || right >= 1600)) ||
  fail "--scale fill: the picture is no larger than at 4x: lit $box"
echo "fill: lit from ($left,$top) to ($right,$bottom)"
echo "1 passed, 0 failed"
