#!/usr/bin/env bash
# The real program in a virtual X server: a window named as the program names
# it covers the screen in black during the pause before the music, the first
# scene then fills the screen at 4:3 in none but its palette's colours, and
# Escape ends the program with exit code 0.
#
#   window_test.sh DEMO PALETTE_COLOURS [present|surface|renderer]
# The program draws into pixmaps that X11's Present extension shows on the
# display's refresh; with "surface" it is made to draw into the window
# surface on its own clock, the way it goes where the X server offers no
# Present; with "renderer" through an SDL renderer, the way it goes where a
# window cannot give its own pixels. It says which on standard error.
set -u
demo=$1 palette_colours=$2 path=${3:-present}
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 || exit 1

said=$(mktemp)
case $path in
  renderer)
    expected="drawing through the SDL renderer"
    switch=DEMO_DISPLAY_RENDERER=1 ;;
  surface)
    expected="drawing into the window surface"
    switch=DEMO_DISPLAY_FOLLOW_REFRESH=0 ;;
  *)
    expected="drawing into shared-memory pixmaps shown by X11's Present extension"
    switch=DEMO_DISPLAY_FOLLOW_REFRESH=1 ;;
esac
env "$switch" DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$demo" 2>"$said" &
demo_pid=$!

window=$(visible_window "^TAVRIN TEST PROGRAM$")
if [ -z "$window" ]; then
  if kill -0 $demo_pid 2>/dev/null; then
    echo "FAIL: no window appeared; the program still runs. Its windows: $(xwininfo -root -tree 2>&1 | grep -c '"')"
    kill $demo_pid 2>/dev/null
  else
    wait $demo_pid
    echo "FAIL: no window appeared; the program ended with code $?"
  fi
  echo "It said: $(cat "$said")"
  exit 1
fi
geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
  /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x "," y " " w "x" h}')
if [ "$geometry" != "0,0 1024x768" ]; then
  echo "FAIL: the window does not cover the screen: $geometry"
  kill $demo_pid 2>/dev/null
  exit 1
fi

# The pause before the music lasts 71 refreshes; catch it in one screenshot.
for i in $(seq 1 20); do
  levels=$(screen_grey_levels)
  [ "$levels" = "0" ] && break
  sleep 0.05
done
if [ "$levels" != "0" ]; then
  echo "FAIL: the screen is not all black during the pause (grey levels: $(echo $levels))"
  kill $demo_pid 2>/dev/null
  exit 1
fi

# Then the first scene fills the screen at 4:3: on a 1024x768 screen the
# picture is scaled by 3 to 960x720, centred, with black bars around it.
shot=$(mktemp)
scene=""
grab_screen_until_lit "$shot" 512 384 1024 && scene=yes
corner=$(grey_at "$shot" 10 10 1024)
left=$(grey_at "$shot" 40 100 1024)
right=$(grey_at "$shot" 980 660 1024)
rm -f "$shot"
if [ -z "$scene" ] || [ "$corner" != "0" ] || [ "$left" = "0" ] || [ "$right" = "0" ]; then
  echo "FAIL: the first scene does not fill the screen (centre ${scene:-black}, corner $corner, left $left, right $right)"
  kill $demo_pid 2>/dev/null
  exit 1
fi

# Still in the first scene (the rings, for about seven seconds): every colour
# on the screen is one of its palette's; a blend, a colour from the wrong
# palette or bytes in the wrong order would not be.
foreign=$(comm -23 <(screen_colours) <("$palette_colours" | sort -u))
if [ -n "$foreign" ]; then
  echo "FAIL: colours on the screen that the first scene's palette does not hold: $(echo $foreign | head -c 200)"
  kill $demo_pid 2>/dev/null
  exit 1
fi

escape_ends_with_code_zero $demo_pid || exit 1
if ! grep -q "$expected" "$said"; then
  echo "FAIL: the program did not say it was $expected; it said: $(cat "$said")"
  exit 1
fi
rm -f "$said"
echo "1 passed, 0 failed"
