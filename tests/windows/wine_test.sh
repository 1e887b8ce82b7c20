#!/usr/bin/env bash
# The Windows program under Wine: a private Xvfb, a Wine prefix of the program's
# bitness (WINEARCH=win32, the default, or win64, which CMake sets) booted once per run, a private PulseAudio server whose null sink stands in for the
# sound card, the program in a virtual desktop in which it may switch the
# display to 320x240x8. (ALSA's null device opens too, but takes samples as
# fast as they come, about 1.5 times real time, so the music, and with it the
# show, would run fast.)
#   wine_test.sh start STATE               X server, prefix and wineserver for the run
#   wine_test.sh stop STATE                ends them
#   wine_test.sh unit STATE EXE            the unit tests of the Windows backends
#   wine_test.sh escape STATE DEMO PROBE   window, black pause, picture, Escape ends with code 0
#   wine_test.sh whole STATE DEMO PROBE    the whole show ends by itself with code 0
set -u
source "$(dirname "$0")/../live/xvfb.sh"
command=$1
state=$(realpath -m "$2")
desktop_size=640x480
# The program's bitness picks Wine's loader: a 64-bit prefix cannot run the 32-bit program, nor
# can a 32-bit one the 64-bit program.
arch=${WINEARCH:-win32}
case "$arch" in
win32) loader=/usr/lib/wine/wine bits=32 ;;
win64) loader=/usr/lib/wine/wine64 bits=64 ;;
*) echo "FAIL: WINEARCH is $arch, not win32 or win64"; exit 1 ;;
esac

load_environment() {
  # shellcheck source=/dev/null
  source "$state/env" || { echo "FAIL: Wine was not started (no $state/env)"; exit 1; }
}

# The distinct grey levels of the 320x240 corner where the program's display mode shows.
corner_grey_levels() {
  ffmpeg -loglevel error -f x11grab -video_size 320x240 -i "$DISPLAY+0,0" -frames:v 1 \
    -f rawvideo -pix_fmt gray - | od -An -tu1 -v | tr -s ' ' '\n' | grep -v '^$' | sort -un
}

save_screenshot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1024x768 -i "$DISPLAY" -frames:v 1 "$1"
}

# Starts the program in the virtual desktop that the prefix opens for every
# program (the same desktop "wine explorer /desktop=demo,640x480 demo.exe"
# gives), so that wine hands back the program's exit code; sets demo_pid.
start_demo() {
  local demo=$1
  (cd "$(dirname "$demo")" && exec "$WINELOADER" "$(basename "$demo")") >"$state/demo.log" 2>&1 &
  demo_pid=$!
}

# Presses Escape on the virtual desktop as a keyboard would (XTEST).
press_escape() {
  local desktop
  desktop=$(xdotool search --name '^demo - Wine desktop$' | head -n 1)
  [ -n "$desktop" ] || fail "no virtual desktop window"
  # Without a window manager the keyboard goes to the window under the pointer.
  xdotool mousemove 160 120
  xdotool windowfocus --sync "$desktop"
  xdotool key Escape
}

# Waits up to $2 seconds for the program to end; sets exit_code ("timeout" if it did not).
wait_for_end() {
  local pid=$1 seconds=$2 i
  for ((i = 0; i < seconds * 10; i++)); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    exit_code=timeout
    return
  fi
  wait "$pid"
  exit_code=$?
}

fail() {
  echo "FAIL: $*"
  [ -n "${demo_pid:-}" ] && kill "$demo_pid" 2>/dev/null
  exit 1
}

# Some kernels are built or booted without 32-bit x86 programs (ia32 emulation off): the 32-bit
# Wine loader then cannot start at all ("Exec format error"), and no 32-bit Windows program can
# run. The tests say so and are skipped (exit code 77) rather than failing on the machine. The
# 64-bit program is tested on such a machine (check.sh builds it there).
if [ "$command" != stop ] && [ -x "$loader" ]; then
  "$loader" --version >/dev/null 2>&1
  if [ $? -eq 126 ]; then
    echo "SKIP: this machine's kernel runs no $bits-bit x86 programs (the $bits-bit Wine loader"
    echo "gets 'Exec format error'), so the $bits-bit Windows program cannot run under Wine here."
    exit 77
  fi
fi

case "$command" in
start)
  rm -rf "$state"
  mkdir -p "$state/home"
  # Detached from this script's output, which ctest waits on until every holder has closed it.
  setsid Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset \
    </dev/null >/dev/null 2>&1 3>"$state/display" &
  echo $! >"$state/xvfb.pid"
  n=$(xvfb_display_number "$state/display" "$(cat "$state/xvfb.pid")") || fail "Xvfb did not start"
  cat >"$state/env" <<ENV
export DISPLAY=:$n
export HOME=$state/home
export XDG_RUNTIME_DIR=$state/runtime
export WINEPREFIX=$state/prefix
export WINEARCH=$arch
export WINELOADER=$loader
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The loader of the program's bitness, whichever "wine" the PATH holds.
wine() { "\$WINELOADER" "\$@"; }
wineboot() { wine wineboot "\$@"; }
ENV
  load_environment
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  # The sound card: a null sink that plays in real time. Root may run it only
  # with the warning it prints.
  setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-null-sink -L module-native-protocol-unix </dev/null >"$state/pulse.log" 2>&1 &
  echo $! >"$state/pulse.pid"
  started=$(date +%s)
  wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot"
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d demo /f >/dev/null 2>&1
  wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v demo /d "$desktop_size" /f >/dev/null 2>&1
  wineserver -w
  # Kept running between the tests, so each program starts without booting Wine again.
  wineserver -p </dev/null >/dev/null 2>&1
  echo "Wine prefix booted in $(($(date +%s) - started)) s on display :$n"
  ;;
stop)
  [ -f "$state/env" ] || { echo "Wine was not started"; exit 0; }
  load_environment
  wineserver -k 2>/dev/null
  kill "$(cat "$state/pulse.pid")" "$(cat "$state/xvfb.pid")" 2>/dev/null
  echo "Wine, PulseAudio and Xvfb stopped"
  ;;
unit)
  load_environment
  exe=$3
  (cd "$(dirname "$exe")" && wine "$(basename "$exe")") >"$state/unit.log" 2>&1
  code=$?
  grep -v -e ':fixme:' -e ':err:' "$state/unit.log"
  [ "$code" -eq 0 ] || fail "the unit tests failed (exit code $code)"
  grep -q '^\[  PASSED  \]' "$state/unit.log" || fail "the unit tests did not run"
  ;;
escape)
  load_environment
  demo=$3 probe=$4
  start_demo "$demo"
  wine "$probe" wait-window "TAVRIN TEST PROGRAM" 120 || fail "no window"
  # The desktop switches to 320x240 at its top left corner: it shows black
  # (start-up, then the black pause; brief under Wine, whose flips do not wait
  # for a refresh) and then the rings scene, a picture of many colours. Start-up
  # takes seconds on an idle machine and longer on a busy one, so it is watched
  # for two minutes; only a program that ends or shows nothing in that time fails.
  black_seen=no picture_seen=no levels=0 started=$(date +%s)
  while (($(date +%s) - started < 120)); do
    if ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      fail "the program ended with code $? before showing a picture"
    fi
    levels=$(corner_grey_levels | wc -l)
    if ((levels > 16)); then
      picture_seen=yes
      break
    fi
    [ "$levels" -eq 1 ] && [ "$(corner_grey_levels)" = "0" ] && black_seen=yes
    sleep 0.2
  done
  save_screenshot "$state/rings.png"
  [ "$picture_seen" = yes ] || fail "no picture within 120 s of the window (last: $levels grey levels)"
  echo "picture after $(($(date +%s) - started)) s; black before it: $black_seen"
  # Escape ends the program at once; pressed again only if the key did not reach it.
  for press in 1 2 3; do
    press_escape
    wait_for_end "$demo_pid" 30
    [ "$exit_code" = "timeout" ] || break
  done
  [ "$exit_code" = "0" ] || fail "after Escape: exit code $exit_code"
  echo "ended by Escape (press $press) with code 0"
  echo "1 passed, 0 failed"
  ;;
whole)
  load_environment
  demo=$3 probe=$4
  started=$(date +%s)
  start_demo "$demo"
  wine "$probe" wait-window "TAVRIN TEST PROGRAM" 120 || fail "no window"
  # 130 s of show after a start-up that a busy machine makes longer.
  wait_for_end "$demo_pid" 330
  [ "$exit_code" = "0" ] || fail "the show did not end by itself with code 0 (got $exit_code)"
  echo "the whole show ran $(($(date +%s) - started)) s and ended with code 0"
  echo "1 passed, 0 failed"
  ;;
*)
  echo "usage: wine_test.sh start|stop|unit|escape|whole STATE [EXE [PROBE]]" >&2
  exit 2
  ;;
esac
