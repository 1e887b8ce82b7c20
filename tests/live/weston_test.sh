#!/usr/bin/env bash
# The real program under a Wayland compositor: weston's X11 backend in a
# private Xvfb, with Xwayland, and a private PulseAudio server.
#
#   weston_test.sh wayland|xwayland|seatless|killed PROBE DEMO
# With "wayland" the program runs natively on Wayland (SDL_VIDEODRIVER=wayland),
# with "xwayland" on X11 through Xwayland. In each:
# - the sound probe (the show with the Linux backends) runs 9 s of the show
#   and checks that the second scene was read on its row, the heard position
#   follows the server's and the show ended with code 0;
# - standard error names the display path (the renderer on Wayland, X11's
#   Present extension on Xwayland) and says how the frames are paced;
# - the program itself starts, and Escape, pressed on the compositor's
#   window, ends it with exit code 0.
# With "seatless" weston runs headless, with no seat (no keyboard or pointer):
# asked for Wayland, the program says so and ends with code 0 where there is
# no X11 display, and shows on Xwayland where there is. With "killed" weston is
# killed mid-show, under the program on Wayland, then under the program on
# Xwayland: each time a line names what was lost and the exit code is 1.
set -u
mode=$1 probe=$2 demo=$3
here=$(dirname "$0")
source "$here/xvfb.sh"
source "$here/pulse.sh"
out=$(mktemp) said=$(mktemp)
start_xvfb 1024x768x24 || exit 1
weston_pid="" demo_pid=""
# (after start_xvfb, whose own EXIT trap this replaces)
trap 'kill $demo_pid 2>/dev/null; kill $weston_pid 2>/dev/null; wait $weston_pid 2>/dev/null;
      stop_pulse; kill $XVFB_PID 2>/dev/null; rm -f "$out" "$said"' EXIT
fail() {
  echo "FAIL: $*"
  cat "$out" "$said"
  [ -n "${WESTON_LOG:-}" ] && tail -20 "$WESTON_LOG"
  exit 1
}
# pulse.sh sets XDG_RUNTIME_DIR to a private folder; weston's socket goes there too.
start_pulse || exit 1

WESTON_LOG=$XDG_RUNTIME_DIR/weston.log
backend=(--backend=x11-backend.so)
[ "$mode" = seatless ] && backend=(--backend=headless-backend.so)
# Starts weston and waits for its socket and Xwayland's display (in $xwayland).
start_weston() {
  rm -f "$WESTON_LOG"
  # The pixman renderer: no GL driver needed, and cheap on a busy machine.
  weston "${backend[@]}" --use-pixman --width=1024 --height=768 --socket=weston-test \
    --idle-time=0 --xwayland --log="$WESTON_LOG" >"$XDG_RUNTIME_DIR/weston.out" 2>&1 &
  weston_pid=$!
  xwayland=""
  for i in $(seq 1 200); do
    xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$WESTON_LOG" 2>/dev/null)
    [ -S "$XDG_RUNTIME_DIR/weston-test" ] && [ -n "$xwayland" ] && break
    kill -0 $weston_pid 2>/dev/null || fail "weston ended at start-up"
    sleep 0.05
  done
  [ -n "$xwayland" ] || fail "weston did not start with Xwayland"
}
start_weston
outer=$DISPLAY

# Waits until the program started in the background says how it paces: it
# chooses during the black pause, once its window shows. Fails if it ends first.
await_pacing_line() {
  for i in $(seq 1 200); do
    grep -q "^Display: pacing on " "$said" && return 0
    kill -0 $demo_pid 2>/dev/null || fail "the program ended at start-up"
    sleep 0.05
  done
  return 1
}

if [ "$mode" = seatless ]; then
  SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=weston-test DISPLAY= timeout 20 "$demo" 2>"$said"
  code=$?
  [ $code -eq 0 ] || fail "without a seat or an X11 display the program ended with code $code"
  grep -q "^The Wayland compositor weston-test offers no seat .* there is no screen to show on" \
    "$said" || fail "the program did not say why it could not show"
  SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=weston-test DISPLAY="$xwayland" "$demo" 2>"$said" &
  demo_pid=$!
  await_pacing_line || fail "the program did not show on Xwayland"
  grep -q "showing on X11 at DISPLAY=$xwayland instead" "$said" ||
    fail "the program did not say it took Xwayland"
  cat "$said"
  echo "1 passed, 0 failed"
  exit 0
fi

if [ "$mode" = killed ]; then
  # Natively on Wayland, then on X11 through Xwayland, which goes with weston.
  codes=""
  for way in wayland xwayland; do
    if [ "$way" = wayland ]; then
      environment=(SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=weston-test DISPLAY=)
      lost="the Wayland compositor weston-test"
    else
      start_weston
      environment=(SDL_VIDEODRIVER=x11 DISPLAY="$xwayland" WAYLAND_DISPLAY=)
      lost="the X server $xwayland"
    fi
    env "${environment[@]}" "$demo" 2>"$said" &
    demo_pid=$!
    await_pacing_line || fail "the program did not say how it paces"
    sleep 1
    # (weston_pid stays set: the exit trap's wait with no pid would wait for every child)
    kill -9 $weston_pid
    wait $weston_pid 2>/dev/null
    for i in $(seq 1 100); do kill -0 $demo_pid 2>/dev/null || break; sleep 0.05; done
    kill -0 $demo_pid 2>/dev/null && fail "$way: the program went on after weston was killed"
    wait $demo_pid
    code=$?
    demo_pid=""
    [ $code -ne 0 ] || fail "$way: the program ended with code 0 once weston was killed"
    grep -q "^Display: lost the connection to $lost; the show ends$" "$said" ||
      fail "$way: stderr does not say $lost was lost"
    grep "^Display: lost" "$said"
    echo "$way: exit code $code"
    codes="$codes $code"
  done
  [ "$codes" = " 1 1" ] || fail "the exit codes differ or are not 1:$codes"
  echo "1 passed, 0 failed"
  exit 0
fi

if [ "$mode" = wayland ]; then
  environment=(SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=weston-test DISPLAY=)
  path="drawing through the SDL renderer .*SDL's wayland video"
else
  environment=(SDL_VIDEODRIVER=x11 DISPLAY="$xwayland" WAYLAND_DISPLAY=)
  path="drawing into shared-memory pixmaps shown by X11's Present extension"
fi

env "${environment[@]}" PULSE_LATENCY_MSEC=60 "$probe" --seconds 9 --check >"$out" 2>&1 ||
  fail "the sound probe failed"
grep -q "^Display: $path" "$out" || fail "stderr does not name the display path ($path)"
grep -q "^Display: pacing on " "$out" || fail "stderr does not say how the frames are paced"

env "${environment[@]}" "$demo" 2>"$said" &
demo_pid=$!
await_pacing_line || fail "the program did not say how it paces"
DISPLAY=$outer escape_ends_with_code_zero $demo_pid || fail "Escape did not end the program cleanly"
demo_pid=""
grep "^Display:" "$out"
echo "1 passed, 0 failed"
