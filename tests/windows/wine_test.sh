#!/usr/bin/env bash
# The Windows program under Wine: a private Xvfb, a Wine prefix of the program's bitness
# (WINEARCH=win32, the default, or win64, which CMake sets) booted once per run, a private
# PulseAudio server whose null sink stands in for the sound card. Two kinds of screen: a
# virtual desktop in which the program may switch the display to 320x240x8, or a 1280x1024
# screen under openbox on which the program, told to draw with GDI, shows its own windows.
# (ALSA's null device opens too, but takes samples as fast as they come, about 1.5 times
# real time, so the music, and with it the show, would run fast.)
#   wine_test.sh start STATE [desktop|screen|wide]
#                                               X server, prefix and wineserver for the run
#                                               (wide: the screen at 1920x1080)
#   wine_test.sh stop STATE                     ends them
#   wine_test.sh unit STATE EXE                 the unit tests of the Windows backends
#   wine_test.sh escape STATE DEMO PROBE        window, black pause, picture, Escape ends with 0
#   wine_test.sh whole STATE DEMO PROBE         the whole show on WASAPI ends by itself with 0
#   wine_test.sh restarted STATE DEMO PROBE ONSET
#                       the sound server killed 6 s into the show and started again on the
#                       same socket 2 s later: the sink hears the tune again within 2 s, the
#                       debugger output tells the loss and the return once each, and the show
#                       ends by itself with 0 (ONSET: the Linux tree's live-monitor-onset)
#   wine_test.sh alt-enter STATE DEMO PROBE CAPTURE SCREEN_MATCH
#                       Alt+Enter from DirectDraw's 320x240x8: a framed window whose pictures
#                       are the capture tool's frames, drawn with GDI; again: 320x240x8 back
#   wine_test.sh gdi-escape STATE DEMO PROBE CAPTURE SCREEN_MATCH
#                       (screen) borderless window over the screen, pictures equal to the
#                       capture tool's frames scaled by 4, Escape ends with code 0
#   wine_test.sh gdi-whole STATE DEMO PROBE CAPTURE SCREEN_MATCH
#                       (screen) the same for the whole show on waveOut, which ends by
#                       itself with 0
#   wine_test.sh gdi-window STATE DEMO PROBE    (screen) --window: a framed window that fits
#   wine_test.sh gdi-fill STATE DEMO PROBE      (wide) --scale fill: the picture 1440x1080
#   wine_test.sh gdi-alt-enter STATE DEMO PROBE (screen) Alt+Enter: full screen to a framed
#                       window with the picture in it, and back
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
  place_picture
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
# Wine writes the program's debugger output (OutputDebugString) to the log as
#   0024:warn:debugstr:OutputDebugStringA "Display: ..."
# which says how the program draws. Further arguments go to the program.
# The sound card: a null sink that plays in real time. Root may run it only with the warning
# it prints.
start_pulse() {
  setsid pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
    -L module-null-sink -L module-native-protocol-unix </dev/null >>"$state/pulse.log" 2>&1 &
  echo $! >"$state/pulse.pid"
}

start_demo() {
  local demo=$1
  shift
  (cd "$(dirname "$demo")" && WINEDEBUG=-all,warn+debugstr \
    exec "$WINELOADER" "$(basename "$demo")" "$@") >"$state/demo.log" 2>&1 &
  demo_pid=$!
}

# The probe, with its output through a file: Wine may start its own services (the desktop
# process, device drivers) from it, which outlive it and would otherwise hold this script's
# output, which ctest waits on until every holder has closed it.
run_probe() {
  local status
  wine "$probe" "$@" </dev/null >"$state/probe.out" 2>&1
  status=$?
  tr -d '\r' <"$state/probe.out"
  return $status
}

# Asks the probe about the program's window, for up to 10 s, until the test in $1 holds; the
# test sees the reply in info and its fields in screen_w, screen_h, client_width,
# client_height and framed.
poll_window() {
  for _ in $(seq 1 50); do
    info=$(run_probe window-info "$title")
    read -r _ screen_w screen_h _ _ _ _ _ _ client_width client_height _ framed _ <<<"$info"
    eval "$1" && return 0
    sleep 0.2
  done
  return 1
}

# The line the program wrote about its way of drawing, without Wine's prefix.
display_line() {
  sed -n 's/^.*:OutputDebugStringA "\(Display: .*\)"$/\1/p' "$state/demo.log"
}

# Fails unless the program said it draws that way (the line starts with $1).
expect_display() {
  local line
  line=$(display_line)
  [[ "$line" == "$1"* ]] || fail "the program draws another way than expected: '${line:-no Display line}'"
  echo "$line"
}

# The line the program wrote about its way of sound; fails unless it starts with $1.
expect_sound() {
  debugger_line Sound "$1"
}

# Fails unless the program's line that starts "$1: " goes on with $2.
debugger_line() {
  local line
  line=$(sed -n "s/^.*:OutputDebugStringA \"\($1: .*\)\"\$/\1/p" "$state/demo.log")
  [[ "$line" == "$2"* ]] || fail "the $1 line is not as expected: '${line:-no $1 line}'"
  echo "$line"
}

readonly wasapi_line="Sound: WASAPI shared mode on the default output device"
# Wine's Flip returns at once: the pacing learnt so in the black pause.
readonly flip_at_once_line="Pacing: Flip does not wait for the refresh"
readonly waveout_line="Sound: waveOut on the default output device, 44100 Hz 16-bit stereo, timed by \
its count of played samples (DEMO_SOUND_WAVEOUT is set)"

# The 8-bit way: DirectDraw switched the (virtual desktop's) display to 320x240x8.
readonly directdraw_line="Display: DirectDraw 7, exclusive full screen at 320x240x8"

# Presses the keys $1 (xdotool's names) on the virtual desktop as a keyboard would (XTEST).
press_on_desktop() {
  local desktop
  desktop=$(xdotool search --name '^demo - Wine desktop$' | head -n 1)
  [ -n "$desktop" ] || fail "no virtual desktop window"
  # Without a window manager the keyboard goes to the window under the pointer.
  xdotool mousemove 160 120
  xdotool windowfocus --sync "$desktop"
  xdotool key "$1"
}

press_escape() {
  press_on_desktop Escape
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

# Escape ends the program at once, with code 0; pressed again (by $1) only if the key did not
# reach it.
escape_ends_with_code_zero() {
  local press
  for press in 1 2 3; do
    "$1"
    wait_for_end "$demo_pid" 30
    [ "$exit_code" = "timeout" ] || break
  done
  [ "$exit_code" = "0" ] || fail "after Escape: exit code $exit_code"
  echo "ended by Escape (press $press) with code 0"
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

# The GDI way on the openbox screen (start STATE screen, or wide for 1920x1080): DEMO_DISPLAY_GDI=1
# makes the program draw with GDI into a window, whose X window is then the program's own.
screen_width=1280 screen_height=1024

# Where the picture goes on the screen: the largest whole multiple of 320x240 that fits, centred.
place_picture() {
  if [ -n "${DEMO_SCREEN_SIZE:-}" ]; then
    screen_width=${DEMO_SCREEN_SIZE%x*} screen_height=${DEMO_SCREEN_SIZE#*x}
  fi
  local scale=$((screen_width / 320 < screen_height / 240 ? screen_width / 320 : screen_height / 240))
  picture_width=$((320 * scale)) picture_height=$((240 * scale)) picture_scale=$scale
  picture_x=$(((screen_width - picture_width) / 2)) picture_y=$(((screen_height - picture_height) / 2))
}
readonly title="TAVRIN TEST PROGRAM"

program_window() {
  xdotool search --name "^$title\$" | head -n 1
}

# Presses Escape in the program's window, brought forward by the window manager.
# Presses the keys $1 (xdotool's names) in the program's window, once it has the focus.
press_in_window() {
  local window
  window=$(program_window)
  [ -n "$window" ] || fail "no window to press $1 in"
  xdotool windowactivate --sync "$window" >/dev/null 2>&1 || xdotool windowfocus --sync "$window"
  xdotool key "$1"
}

press_escape_in_window() {
  press_in_window Escape
}

# The whole screen as raw RGB bytes into $1.
save_screen_rgb() {
  ffmpeg -loglevel error -y -f x11grab -video_size "${screen_width}x${screen_height}" \
    -i "$DISPLAY" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$1"
}

# A raw screenshot as PNG, to look at.
rgb_to_png() {
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size "${screen_width}x${screen_height}" \
    -i "$1" -frames:v 1 "$2"
}

screen_colour_count() {
  ffmpeg -loglevel error -f x11grab -video_size "${screen_width}x${screen_height}" -i "$DISPLAY" \
    -frames:v 1 -f rawvideo -pix_fmt gray - | od -An -tu1 -v | tr -s ' ' '\n' | grep -v '^$' |
    sort -un | wc -l
}

# Waits up to 120 s for a picture of many colours on the screen; fails if the program ends first.
wait_for_picture() {
  local started levels=0
  started=$(date +%s)
  while (($(date +%s) - started < 120)); do
    if ! kill -0 "$demo_pid" 2>/dev/null; then
      wait "$demo_pid"
      fail "the program ended with code $? before showing a picture"
    fi
    levels=$(screen_colour_count)
    ((levels > 16)) && return 0
    sleep 0.2
  done
  fail "no picture within 120 s of the window (last: $levels grey levels)"
}

# The show offline, frame by frame, from its start to $1 seconds, into $state/frames.
capture_frames() {
  [ -x "$capture" ] && [ -x "$screen_match" ] ||
    fail "no $capture or $screen_match: build the Linux tree first (cmake -S . -B build)"
  rm -rf "$state/frames"
  "$capture" --frames "$state/frames" --to "$1" 2>/dev/null || fail "the capture tool failed"
}

# Compares the screenshots given with the captured frames: the picture at its place (1280x960 at
# (0,32) on 1280x1024, at (320,60) on 1920x1080) between black bars, each of its pixels a 4x4
# block, and, unless --layout-only comes first, equal to a captured frame.
match_screenshots() {
  local options=()
  [ "$1" = --layout-only ] && options=("$1") && shift
  "$screen_match" "${options[@]}" "$state/frames" "${screen_width}x${screen_height}" \
    "${picture_width}x${picture_height}+${picture_x}+${picture_y}" "$@" ||
    fail "a screenshot is not the captured show scaled by $picture_scale between black bars"
}

# The window as Windows and as X see it.
check_borderless_window_covers_the_screen() {
  local info window geometry extents
  info=$(run_probe window-info "$title")
  echo "Windows: $info"
  local w=$screen_width h=$screen_height
  [ "$info" = "screen $w $h window 0 0 $w $h client $w $h frame 0 topmost 0" ] ||
    fail "not a borderless window covering the screen"
  window=$(program_window)
  geometry=$(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /Width:/ {w=$NF} /Height:/ {h=$NF} END {print w "x" h "+" x "+" y}')
  extents=$(xprop -id "$window" _NET_FRAME_EXTENTS | sed 's/^.*= //')
  echo "X: $geometry, frame extents $extents"
  [ "$geometry" = "${w}x${h}+0+0" ] || fail "the X window is $geometry, not the whole screen"
  [ "$extents" = "0, 0, 0, 0" ] || fail "the window manager framed the window: $extents"
}

gdi_full_screen_line() {
  echo "Display: GDI into a borderless window covering the monitor, client area \
${screen_width}x${screen_height}, the picture ${picture_width}x${picture_height} at \
(${picture_x},${picture_y})"
}

case "$command" in
start)
  # desktop: the virtual desktop of 640x480 on a 1024x768 screen, where the program may
  # switch the display to 320x240x8. screen: the program's windows straight on a 1280x1024
  # screen under openbox, as on a desktop of today (a prefix of its own: the two differ in
  # the registry, and Wine 8 fails CreateWindowEx where a per-program key takes a program
  # off the virtual desktop).
  kind=${3:-desktop}
  case "$kind" in
  desktop) screen_size=1024x768 ;;
  screen) screen_size=1280x1024 ;;
  wide) screen_size=1920x1080 ;;
  *) fail "no such kind of screen: $kind" ;;
  esac
  rm -rf "$state"
  mkdir -p "$state/home"
  # Detached from this script's output, which ctest waits on until every holder has closed it.
  setsid Xvfb -displayfd 3 -screen 0 "${screen_size}x24" -nolisten tcp -noreset \
    </dev/null >/dev/null 2>&1 3>"$state/display" &
  echo $! >"$state/xvfb.pid"
  n=$(xvfb_display_number "$state/display" "$(cat "$state/xvfb.pid")") || fail "Xvfb did not start"
  if [ "$kind" != desktop ]; then
    # openbox sets _NET_SUPPORTING_WM_CHECK before it handles events, and a window mapped in
    # between may wait for an event that never comes; its --startup command runs once it does.
    DISPLAY=:$n setsid openbox --startup "touch $state/openbox-running" </dev/null >/dev/null 2>&1 &
    echo $! >"$state/openbox.pid"
    for i in $(seq 1 400); do
      [ -e "$state/openbox-running" ] && break
      sleep 0.05
    done
    ((i < 400)) || fail "openbox did not start"
  fi
  cat >"$state/env" <<ENV
export DISPLAY=:$n
export HOME=$state/home
export XDG_RUNTIME_DIR=$state/runtime
export WINEPREFIX=$state/prefix
export WINEARCH=$arch
export WINELOADER=$loader
export WINEDEBUG=-all
export DEMO_SCREEN_SIZE=$screen_size
export WINEDLLOVERRIDES="mscoree,mshtml="
# The loader of the program's bitness, whichever "wine" the PATH holds.
wine() { "\$WINELOADER" "\$@"; }
wineboot() { wine wineboot "\$@"; }
ENV
  load_environment
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
  start_pulse
  started=$(date +%s)
  wineboot -i </dev/null >/dev/null 2>&1 || fail "wineboot"
  wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /d pulse /f >/dev/null 2>&1
  if [ "$kind" = desktop ]; then
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d demo /f >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v demo /d "$desktop_size" /f \
      >/dev/null 2>&1
  fi
  wineserver -w
  # Kept running between the tests, so each program starts without booting Wine again.
  wineserver -p </dev/null >/dev/null 2>&1
  echo "Wine prefix booted in $(($(date +%s) - started)) s on display :$n"
  ;;
stop)
  [ -f "$state/env" ] || { echo "Wine was not started"; exit 0; }
  load_environment
  wineserver -k 2>/dev/null
  [ -f "$state/openbox.pid" ] && kill "$(cat "$state/openbox.pid")" 2>/dev/null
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
  run_probe wait-window "$title" 120 || fail "no window"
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
  escape_ends_with_code_zero press_escape
  expect_display "$directdraw_line"
  expect_sound "$wasapi_line"
  debugger_line Pacing "$flip_at_once_line"
  echo "1 passed, 0 failed"
  ;;
whole)
  load_environment
  demo=$3 probe=$4
  started=$(date +%s)
  start_demo "$demo"
  run_probe wait-window "$title" 120 || fail "no window"
  # 130 s of show after a start-up that a busy machine makes longer.
  wait_for_end "$demo_pid" 330
  [ "$exit_code" = "0" ] || fail "the show did not end by itself with code 0 (got $exit_code)"
  echo "the whole show ran $(($(date +%s) - started)) s and ended with code 0"
  expect_display "$directdraw_line"
  expect_sound "$wasapi_line"
  echo "1 passed, 0 failed"
  ;;
restarted)
  # A desktop restarts its sound server (a crash, an upgrade): Wine's driver then tells the
  # stream its device is invalidated, and the program opens the default endpoint again.
  load_environment
  demo=$3 probe=$4 onset=$5
  [ -x "$onset" ] || fail "no $onset: build the Linux tree first (cmake -S . -B build)"
  started=$(date +%s)
  start_demo "$demo"
  run_probe wait-window "$title" 120 || fail "no window"
  sleep 6
  server=$(cat "$state/pulse.pid")
  kill -9 "$server"
  while kill -0 "$server" 2>/dev/null; do sleep 0.05; done
  sleep 2
  start_pulse
  for i in $(seq 1 100); do
    pactl info >/dev/null 2>&1 && break
    sleep 0.05
  done
  ((i < 100)) || fail "the sound server did not start again"
  back=$(date +%s.%N)
  "$onset" 6 >"$state/heard" &
  listener=$!
  # A fresh null sink renders 2 s ahead while no client asks for less, and a new stream waits
  # that out; a sound card's sink would not. The listener asks for 10 ms: suspended and
  # resumed, the sink starts again at that.
  sleep 0.1
  pactl suspend-sink @DEFAULT_SINK@ 1 && pactl suspend-sink @DEFAULT_SINK@ 0
  wait "$listener"
  onset_at=$(awk '/^heard at/ { print $3 }' "$state/heard")
  wait_for_end "$demo_pid" 330
  [ "$exit_code" = "0" ] || fail "the show did not end by itself with code 0 (got $exit_code)"
  echo "the whole show ran $(($(date +%s) - started)) s and ended with code 0"
  [ -n "$onset_at" ] || fail "the sink's monitor heard nothing within 6 s of the server's return"
  gap=$(awk -v a="$onset_at" -v b="$back" 'BEGIN { printf "%.3f", a - b }')
  awk -v g="$gap" 'BEGIN { exit !(g < 2.0) }' ||
    fail "the sink heard the tune again $gap s after the server's return"
  sound_lines() { grep -c "OutputDebugStringA \"Sound: $1" "$state/demo.log"; }
  [ "$(sound_lines "the output device went away; the tune goes on unheard")" = 1 ] ||
    fail "the debugger output does not tell the loss once"
  [ "$(sound_lines "an output device is back; the tune goes on in it")" = 1 ] ||
    fail "the debugger output does not tell the return once"
  grep -o 'Sound: [^"]*' "$state/demo.log"
  echo "server back; the sink heard the tune again $gap s later"
  echo "1 passed, 0 failed"
  ;;
alt-enter)
  # Alt+Enter in DirectDraw's 320x240x8 on the virtual desktop, whose windows no window manager
  # frames: Wine's own frame and system menu are the program's, as on Windows. The framed window
  # the --window size gives (320x240 on the 640x480 desktop, as 640x480 with its frame does not
  # fit) must show the show drawn with GDI, then Alt+Enter gives 320x240x8 back.
  load_environment
  demo=$3 probe=$4 capture=$5 screen_match=$6
  capture_frames 40
  start_demo "$demo"
  run_probe wait-window "$title" 120 || fail "no window"
  started=$(date +%s) levels=0
  while (($(date +%s) - started < 120)); do
    kill -0 "$demo_pid" 2>/dev/null || fail "the program ended before showing a picture"
    levels=$(corner_grey_levels | wc -l)
    ((levels > 16)) && break
    sleep 0.2
  done
  ((levels > 16)) || fail "no picture in 320x240x8 within 120 s (last: $levels grey levels)"
  grep -q "OutputDebugStringA \"$directdraw_line\"" "$state/demo.log" ||
    fail "the program did not draw with DirectDraw at 320x240x8: '$(display_line)'"
  press_on_desktop alt+Return
  poll_window '[ "$framed" = 1 ]' || fail "Alt+Enter did not make a framed window ($info)"
  echo "after Alt+Enter: $info"
  [ "${screen_w}x${screen_h}" = "$desktop_size" ] ||
    fail "the display is ${screen_w}x${screen_h}, not the desktop's $desktop_size again"
  [ "${client_width}x${client_height}" = 320x240 ] ||
    fail "the framed window's client area is ${client_width}x${client_height}, not 320x240"
  read -r client_x client_y <<<"$(run_probe client-origin "$title")"
  echo "client area at ($client_x,$client_y)"
  # Shots of the client area alone, half a second apart, while the planet's palette cycles
  # (about 6.5 s from the first picture): each a frame of the show. The words of the scene
  # after it land on the beat, which a live run's frames need not share with the capture, so
  # a busy machine that takes the shots late may see some that the capture lacks: three of
  # six equal to captured frames prove the window shows the show.
  shots=()
  for i in 1 2 3 4 5 6; do
    ffmpeg -loglevel error -y -f x11grab -video_size 320x240 -i "$DISPLAY+$client_x,$client_y" \
      -frames:v 1 -f rawvideo -pix_fmt rgb24 "$state/framed-$i.rgb"
    shots+=("$state/framed-$i.rgb")
    sleep 0.5
  done
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size 320x240 \
    -i "$state/framed-1.rgb" -frames:v 1 "$state/framed-1.png"
  shot_levels() {
    ffmpeg -loglevel error -f rawvideo -pix_fmt rgb24 -video_size 320x240 -i "$1" \
      -f rawvideo -pix_fmt gray - | od -An -tu1 -v | tr -s ' ' '\n' | grep -v '^$' | sort -un | wc -l
  }
  # A black window has one grey level, the planet more than a hundred.
  pictures=0 counts=()
  for shot in "${shots[@]}"; do
    levels=$(shot_levels "$shot")
    counts+=("$levels")
    ((levels > 16)) && pictures=$((pictures + 1))
  done
  echo "grey levels in the framed window's shots: ${counts[*]}"
  ((pictures >= 5)) || fail "no picture in the framed window (grey levels: ${counts[*]})"
  cmp -s "${shots[0]}" "${shots[5]}" && fail "the framed window's picture stands still"
  matched=$("$screen_match" "$state/frames" 320x240 320x240+0+0 "${shots[@]}" | tee /dev/stderr |
    grep -c ' with 0 differing pixels$\|caught while being drawn')
  echo "$matched of ${#shots[@]} shots equal to frames of the captured show"
  ((matched >= 3)) || fail "the framed window's shots are not frames of the captured show"
  press_on_desktop alt+Return
  poll_window '[ "$framed" = 0 ] && [ "${screen_w}x${screen_h}" = 320x240 ]' ||
    fail "Alt+Enter again did not give 320x240 full screen back ($info)"
  echo "after Alt+Enter again: $info"
  started=$(date +%s) levels=0
  while (($(date +%s) - started < 30)); do
    levels=$(corner_grey_levels | wc -l)
    ((levels > 16)) && break
    sleep 0.2
  done
  ((levels > 16)) || fail "no picture in 320x240x8 after Alt+Enter again ($levels grey levels)"
  escape_ends_with_code_zero press_escape
  grep -o 'Display: [^"]*' "$state/demo.log"
  grep -q 'Display: GDI into a framed window, client area 320x240.*(Alt+Enter)' "$state/demo.log" ||
    fail "no line about the framed window Alt+Enter made"
  [ "$(grep -c "OutputDebugStringA \"$directdraw_line\"" "$state/demo.log")" = 2 ] ||
    fail "the program did not say it drew with DirectDraw at 320x240x8 again"
  rm -rf "$state/frames"  # kept only where a shot did not match
  echo "1 passed, 0 failed"
  ;;
gdi-escape)
  # The borderless window, screenshots of the first pictures, then Escape. The first scenes
  # cycle the palettes of fixed pictures, so each frame of them is one the capture holds too.
  load_environment
  demo=$3 probe=$4 capture=$5 screen_match=$6
  capture_frames 40
  export DEMO_DISPLAY_GDI=1
  start_demo "$demo"
  run_probe wait-window "$title" 120 || fail "no window"
  check_borderless_window_covers_the_screen
  wait_for_picture
  shots=()
  for i in 1 2 3 4 5; do
    save_screen_rgb "$state/escape-$i.rgb"
    shots+=("$state/escape-$i.rgb")
    sleep 2
  done
  rgb_to_png "$state/escape-1.rgb" "$state/escape-1.png"
  escape_ends_with_code_zero press_escape_in_window
  expect_display "$(gdi_full_screen_line)"
  match_screenshots "${shots[@]}"
  rm -rf "$state/frames"  # kept only where a screenshot did not match
  echo "1 passed, 0 failed"
  ;;
gdi-whole)
  # The whole show in the borderless window, ends by itself with code 0; screenshots all the
  # way, each the picture at 4x between black bars. Equal frames are not asked for here: a word
  # written on the beat lands on whatever palette phase the frame count has reached, and these
  # frames, paced by a clock of their own, drift against the music by a frame now and then, so
  # a late picture may be one the capture never shows (seen: 11 of 12 equal, the other a word
  # over another phase of the spiral). The sound on waveOut, asked for: the whole show on each
  # way of sound, the DirectDraw one (whole) on WASAPI.
  load_environment
  demo=$3 probe=$4 capture=$5 screen_match=$6
  capture_frames 135
  export DEMO_DISPLAY_GDI=1 DEMO_SOUND_WAVEOUT=1
  started=$(date +%s)
  start_demo "$demo"
  run_probe wait-window "$title" 120 || fail "no window"
  wait_for_picture
  shots=()
  while kill -0 "$demo_pid" 2>/dev/null && ((${#shots[@]} < 12)); do
    save_screen_rgb "$state/whole-${#shots[@]}.rgb"
    kill -0 "$demo_pid" 2>/dev/null && shots+=("$state/whole-${#shots[@]}.rgb")
    sleep 9
  done
  wait_for_end "$demo_pid" 330
  [ "$exit_code" = "0" ] || fail "the show did not end by itself with code 0 (got $exit_code)"
  echo "the whole show ran $(($(date +%s) - started)) s and ended with code 0"
  expect_display "$(gdi_full_screen_line)"
  expect_sound "$waveout_line"
  ((${#shots[@]} >= 10)) || fail "only ${#shots[@]} screenshots taken while the show played"
  match_screenshots --layout-only "${shots[@]}"
  rm -rf "$state/frames"  # kept only where a screenshot did not match
  echo "1 passed, 0 failed"
  ;;
gdi-fill)
  # --scale fill, which draws with GDI from the start: the picture as large as fits at 4:3.
  load_environment
  demo=$3 probe=$4
  start_demo "$demo" --scale fill
  run_probe wait-window "$title" 120 || fail "no window"
  check_borderless_window_covers_the_screen
  wait_for_picture
  escape_ends_with_code_zero press_escape_in_window
  fill_width=$((screen_width * 3 <= screen_height * 4 ? screen_width : screen_height * 4 / 3))
  fill_height=$((fill_width * 3 / 4))
  expect_display "Display: GDI into a borderless window covering the monitor, client area \
${screen_width}x${screen_height}, the picture ${fill_width}x${fill_height} at \
($(((screen_width - fill_width) / 2)),$(((screen_height - fill_height) / 2)))"
  echo "1 passed, 0 failed"
  ;;
gdi-window)
  # --window: a window framed by openbox whose client area is the largest whole multiple of
  # 320x240 that, with Windows' frame around it, fits the work area; then Escape.
  load_environment
  demo=$3 probe=$4
  start_demo "$demo" --window
  run_probe wait-window "$title" 120 || fail "no window"
  wait_for_picture
  info=$(run_probe window-info "$title")
  echo "Windows: $info"
  read -r _ _ _ _ left top right bottom _ client_width client_height _ framed _ <<<"$info"
  [ "$framed" = 1 ] || fail "the window has no caption or sizing frame"
  read -r area_x area_y area_width area_height < <(xprop -root _NET_WORKAREA |
    sed 's/^.*= //; s/,//g' | awk '{print $1, $2, $3, $4}')
  frame_width=$((right - left - client_width)) frame_height=$((bottom - top - client_height))
  scale=1
  while ((320 * (scale + 1) + frame_width <= area_width &&
          240 * (scale + 1) + frame_height <= area_height)); do
    scale=$((scale + 1))
  done
  echo "work area ${area_width}x${area_height}+${area_x}+${area_y}, Windows' frame adds" \
    "${frame_width}x${frame_height}: the largest whole multiple that fits is $scale"
  [ "${client_width}x${client_height}" = "$((320 * scale))x$((240 * scale))" ] ||
    fail "the client area is ${client_width}x${client_height}, not $((320 * scale))x$((240 * scale))"
  ((left >= area_x && top >= area_y && right <= area_x + area_width &&
    bottom <= area_y + area_height)) || fail "the window sticks out of the work area"
  window=$(program_window)
  read -r x y width height < <(xwininfo -id "$window" | awk '/Absolute upper-left X/ {x=$NF}
    /Absolute upper-left Y/ {y=$NF} /Width:/ {w=$NF} /Height:/ {h=$NF} END {print x, y, w, h}')
  read -r e_left e_right e_top e_bottom < <(xprop -id "$window" _NET_FRAME_EXTENTS |
    sed 's/^.*= //; s/,//g')
  echo "X: ${width}x${height}+${x}+${y}, openbox's frame $e_left $e_right $e_top $e_bottom"
  ((e_top > 0)) || fail "openbox did not frame the window (no title bar)"
  [ "${width}x${height}" = "${client_width}x${client_height}" ] ||
    fail "the X window is ${width}x${height}, not the client area"
  ((x - e_left >= area_x && y - e_top >= area_y && x + width + e_right <= area_x + area_width &&
    y + height + e_bottom <= area_y + area_height)) || fail "openbox's frame sticks out of the screen"
  save_screen_rgb "$state/window.rgb"
  rgb_to_png "$state/window.rgb" "$state/window.png"
  escape_ends_with_code_zero press_escape_in_window
  expect_display "Display: GDI into a framed window, client area ${client_width}x${client_height}, \
the picture ${client_width}x${client_height} at (0,0)"
  echo "1 passed, 0 failed"
  ;;
gdi-alt-enter)
  # Alt+Enter as on Linux: from the borderless window over the screen to a framed one the size
  # --window gives, the picture still drawn, and back; then Escape.
  load_environment
  demo=$3 probe=$4
  export DEMO_DISPLAY_GDI=1
  start_demo "$demo"
  run_probe wait-window "$title" 120 || fail "no window"
  wait_for_picture
  check_borderless_window_covers_the_screen
  press_in_window alt+Return
  poll_window '[ "$framed" = 1 ]' || fail "Alt+Enter did not make a framed window ($info)"
  echo "after Alt+Enter: $info"
  # 960x720: the largest whole multiple of 320x240 that, framed, fits openbox's 1280x1024.
  [ "${client_width}x${client_height}" = 960x720 ] ||
    fail "the framed window's client area is ${client_width}x${client_height}, not 960x720"
  sleep 1
  save_screen_rgb "$state/alt-enter.rgb"
  rgb_to_png "$state/alt-enter.rgb" "$state/alt-enter.png"
  levels=$(screen_colour_count)
  ((levels > 16)) || fail "no picture in the framed window ($levels grey levels on the screen)"
  press_in_window alt+Return
  poll_window '[ "$info" = "screen 1280 1024 window 0 0 1280 1024 client 1280 1024 frame 0 topmost 0" ]'
  echo "after Alt+Enter again: $info"
  check_borderless_window_covers_the_screen
  escape_ends_with_code_zero press_escape_in_window
  grep -o 'Display: GDI into a framed window, client area 960x720.*(Alt+Enter)' "$state/demo.log" ||
    fail "no line about the framed window Alt+Enter made"
  echo "1 passed, 0 failed"
  ;;
*)
  echo "usage: wine_test.sh start STATE [desktop|screen|wide] | stop STATE | unit STATE EXE" >&2
  echo "       wine_test.sh escape|whole|gdi-window|gdi-fill|gdi-alt-enter STATE DEMO PROBE" >&2
  echo "       wine_test.sh alt-enter|gdi-escape|gdi-whole STATE DEMO PROBE CAPTURE SCREEN_MATCH" >&2
  exit 2
  ;;
esac
