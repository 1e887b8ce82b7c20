#!/usr/bin/env bash
# The real program's sound on a private PulseAudio server (tests/live/pulse.sh)
# in its own Xvfb:
#   sound_server_test.sh clock PROBE    at PULSE_LATENCY_MSEC=60 the heard position keeps
#                                       within a few ms of the server's for 20 s, the
#                                       second scene is read, stderr names the path
#   sound_server_test.sh lost PROBE     the server killed 5 s in: the show goes on in
#                                       silence at the tune's pace and ends with code 0
#   sound_server_test.sh restarted PROBE ONSET
#                                       the server killed 5 s in and started again on
#                                       the same socket 2 s later: the sink hears the
#                                       tune again within 2 s, the scenes after it are
#                                       read in the refresh after they are heard, and
#                                       stderr tells the loss and the return once each
#   sound_server_test.sh restarted-sdl PROBE ONSET
#                                       the same through SDL's audio (its pulseaudio driver)
#   sound_server_test.sh floor PROBE    PULSE_LATENCY_MSEC=1 is raised to the floor, said
#                                       on stderr: the same buffer, and no more underflows
#                                       over 15 s than at the floor itself
#   sound_server_test.sh frozen PROBE   the server stopped for 3 s: the frames go on
#   sound_server_test.sh away PROBE     the viewer switches away for 3 s: the frames stop,
#                                       the server plays on, the frames come back
#   sound_server_test.sh forced DEMO    DEMO_SOUND_SDL=1 takes SDL's audio though a server runs
#   sound_server_test.sh none DEMO      no server and no device: a line on stderr says what
#                                       was tried, a dialog tells the viewer and offers to
#                                       watch without sound; its OK ends with code 0
#   sound_server_test.sh silent DEMO    the same, and the offer taken: the show plays
set -u
mode=$1 program=$2 onset=${3:-}
here=$(dirname "$0")
source "$here/xvfb.sh"
source "$here/pulse.sh"
out=$(mktemp)
start_xvfb 1024x768x24 || exit 1
# (after start_xvfb, whose own EXIT trap this replaces)
trap 'stop_pulse; kill $XVFB_PID 2>/dev/null; rm -f "$out"' EXIT
start_pulse || exit 1
fail() {
  echo "FAIL: $*"
  cat "$out"
  exit 1
}

# The seconds after the tune became audible at which the probe saw scene N
# read, and the seconds into the tune at which its row starts.
scene_read() {
  awk -v n="$1" '$1 == "scene" && $2 == n && $3 == "read" { print $4, $14 }' "$out"
}

case $mode in
  clock)
    PULSE_LATENCY_MSEC=60 "$program" --seconds 20 --check >"$out" 2>&1 || fail "the probe failed"
    grep -q "^Sound: playing through the sound server" "$out" || fail "stderr does not name the sound server"
    cat "$out"
    ;;
  lost)
    "$program" --seconds 20 >"$out" 2>&1 &
    probe=$!
    # By then the tune is heard (an idle null sink may hold it back up to 2 s),
    # and the second scene is still to come.
    sleep 5
    { kill -9 "$PULSE_PID" && wait "$PULSE_PID"; } 2>/dev/null
    PULSE_PID=""
    wait "$probe" || fail "the show did not end with code 0"
    # Both scenes come after the kill; between them the show keeps the tune's
    # pace (to a refresh either way: each is read at a refresh).
    read -r read1 due1 < <(scene_read 1)
    read -r read2 due2 < <(scene_read 2)
    [ -n "${read2:-}" ] && [ -n "${read1:-}" ] || fail "the second or third scene was never read"
    awk -v r1="$read1" -v d1="$due1" -v r2="$read2" -v d2="$due2" \
      'BEGIN { e = (r2 - r1) - (d2 - d1); exit !(e >= -0.018 && e <= 0.018) }' ||
      fail "the second and third scenes were read $read1 s and $read2 s after the tune was heard; their rows are at $due1 s and $due2 s"
    grep -E "^exit code" "$out"
    echo "server killed 5 s in; the second and third scenes read $read1 s and $read2 s after" \
      "the tune was heard (their rows: $due1 s and $due2 s)"
    ;;
  restarted | restarted-sdl)
    gone="^Sound: the sound server went away" back_line="^Sound: the sound server is back"
    environment=()
    if [ "$mode" = restarted-sdl ]; then
      gone="^Sound: SDL's audio device went away" back_line="^Sound: SDL's audio device is back"
      environment=(DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=pulseaudio)
    fi
    env "${environment[@]}" "$program" --seconds 20 >"$out" 2>&1 &
    probe=$!
    sleep 5
    { kill -9 "$PULSE_PID" && wait "$PULSE_PID"; } 2>/dev/null
    sleep 2
    restart_pulse || fail "the server did not start again"
    back=$(date +%s.%N)
    heard=$(mktemp)
    "$onset" 6 >"$heard" &
    listener=$!
    # A fresh null sink renders 2 s ahead while no client asks for less, and a
    # new stream waits that out; a sound card's sink would not. The listener
    # asks for 10 ms: suspended and resumed, the sink starts again at that.
    sleep 0.1
    pactl suspend-sink @DEFAULT_SINK@ 1 && pactl suspend-sink @DEFAULT_SINK@ 0
    wait "$listener"
    onset_at=$(awk '/^heard at/ { print $3 }' "$heard")
    rm -f "$heard"
    wait "$probe" || fail "the show did not end with code 0"
    [ -n "$onset_at" ] || fail "the sink's monitor heard nothing within 6 s of the server's return"
    gap=$(awk -v a="$onset_at" -v b="$back" 'BEGIN { printf "%.3f", a - b }')
    awk -v g="$gap" 'BEGIN { exit !(g < 2.0) }' ||
      fail "the sink heard the tune again $gap s after the server's return"
    [ "$(grep -c "$gone" "$out")" = 1 ] || fail "stderr does not tell the loss once"
    [ "$(grep -c "$back_line" "$out")" = 1 ] || fail "stderr does not tell the return once"
    # The refreshes after their row was heard at which the scene starts and cues after the
    # return were read: each in the first refresh after (0), or the next on a busy machine.
    # SDL's audio is timed by its buffer requests, which the server's clock puts up to 15 ms
    # either side of what is heard (p5 and p95 of the heard position against the server's
    # over a run): there a row may also be read in the refresh before it is heard.
    allowed="+0: +1:"
    [ "$mode" = restarted-sdl ] && allowed="-1: +0: +1:"
    line=$(grep "^after the sound came back" "$out")
    counted=$(sed -n 's/.*(\([0-9]*\)):.*/\1/p' <<<"$line")
    spread=$(sed 's/.*)://' <<<"$line")
    [ "${counted:-0}" -ge 2 ] || fail "no scene start or cue was heard after the return"
    awk -v allowed=" $allowed " '{ for (i = 1; i < NF; i += 2) if (index(allowed, " " $i " ") == 0) exit 1 }' \
      <<<"$spread" || fail "scene starts after the return were read out of step:$spread"
    grep -E "^exit code|^sound back|^after the sound came back|^underflows" "$out"
    echo "server back; the sink heard the tune again $gap s later; scene starts and cues" \
      "after it read at (refreshes after heard): $spread"
    ;;
  floor)
    floor=20
    at_floor=$(mktemp)
    PULSE_LATENCY_MSEC=1 "$program" --seconds 15 >"$out" 2>&1 || fail "the show at 1 ms failed"
    PULSE_LATENCY_MSEC=$floor "$program" --seconds 15 >"$at_floor" 2>&1 ||
      { cat "$at_floor"; fail "the show at $floor ms failed"; }
    grep -q "^Sound: PULSE_LATENCY_MSEC=1 is less than .*; $floor ms asked for instead" "$out" ||
      fail "stderr does not say the request was raised"
    grep -q "asked for instead" "$at_floor" && { cat "$at_floor"; fail "the floor itself was raised"; }
    buffer() { grep -o "stream buffer [0-9]* ms, refilled by [0-9]* ms" "$1" | head -1; }
    underflows() { awk '/^underflows:/ { print $2 }' "$1"; }
    [ -n "$(buffer "$out")" ] && [ "$(buffer "$out")" = "$(buffer "$at_floor")" ] ||
      fail "1 ms got \"$(buffer "$out")\", $floor ms \"$(buffer "$at_floor")\""
    low=$(underflows "$out") high=$(underflows "$at_floor")
    echo "PULSE_LATENCY_MSEC=1: $(buffer "$out"), $low underflows in 15 s;" \
      "$floor ms: $(buffer "$at_floor"), $high underflows"
    rm -f "$at_floor"
    [ -n "$low" ] && [ -n "$high" ] && [ "$low" -le "$high" ] ||
      fail "more underflows at 1 ms ($low) than at the floor ($high)"
    ;;
  frozen)
    "$program" --seconds 15 >"$out" 2>&1 &
    probe=$!
    sleep 5
    kill -STOP "$PULSE_PID"
    sleep 3
    kill -CONT "$PULSE_PID"
    wait "$probe" || fail "the show did not end with code 0"
    longest=$(awk '/^longest wait between refreshes:/ { print $5 }' "$out")
    awk -v l="${longest:-999}" 'BEGIN { exit !(l < 100) }' ||
      fail "the frames stopped for $longest ms while the server was stopped"
    [ -n "$(scene_read 1)" ] || fail "the second scene was never read"
    grep -E "^exit code|^underflows" "$out"
    echo "server stopped for 3 s; longest wait between refreshes $longest ms"
    ;;
  away)
    "$program" --seconds 12 >"$out" 2>&1 &
    probe=$!
    window=$(visible_window "^TAVRIN TEST PROGRAM$") || fail "no window"
    sleep 5
    # The input focus goes to the root window, as when the viewer switches to another program.
    xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ { print $4 }')"
    sleep 3
    xdotool windowfocus --sync "$window"
    wait "$probe" || fail "the show did not end with code 0"
    longest=$(awk '/^longest wait between refreshes:/ { print $5 }' "$out")
    awk -v l="${longest:-0}" 'BEGIN { exit !(l > 2500 && l < 3500) }' ||
      fail "the frames did not stop for the 3 s away (longest wait $longest ms)"
    # The music plays on meanwhile: the server's audible position moves at the tune's pace.
    read -r played elapsed within broken < <(awk '/^over it the server played/ { print $6, $11, $13, $17 }' "$out" | tr -d '(')
    awk -v p="${played:-0}" -v e="${elapsed:-1}" -v n="${within:-0}" \
      'BEGIN { exit !(p > 0.98 * e && p < 1.02 * e && n >= 10) }' ||
      fail "the server did not play on while the frames stopped (played $played ms in $elapsed ms, $within replies)"
    [ "${broken:-}" = 0 ] || fail "the sound broke up while the frames stopped ($broken underflows)"
    # The tune went on meanwhile: back in the show, the second scene comes on its row.
    read -r read1 due1 < <(scene_read 1)
    [ -n "${read1:-}" ] || fail "the second scene was never read after coming back"
    awk -v r="$read1" -v d="$due1" 'BEGIN { exit !(r - d > -0.02 && r - d < 0.05) }' ||
      fail "the second scene was read $read1 s after the tune was heard; its row is at $due1 s"
    grep -E "^exit code|^longest wait|^over it|^underflows|^scene 1 " "$out"
    ;;
  forced)
    DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy "$program" 2>"$out" &
    demo=$!
    visible_window "TAVRIN TEST PROGRAM" >/dev/null || fail "no window"
    sleep 1
    grep -q "^Sound: playing through SDL's audio driver dummy, .*(DEMO_SOUND_SDL is set)" "$out" ||
      fail "stderr does not say SDL's audio runs"
    escape_ends_with_code_zero "$demo" || fail "Escape"
    ;;
  none | silent)
    PULSE_SERVER=unix:/nonexistent SDL_AUDIODRIVER=no-such-driver "$program" 2>"$out" &
    demo=$!
    # The message box: the one visible window smaller than the screen.
    dialog=""
    for i in $(seq 1 200); do
      for window in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        eval "$(xdotool getwindowgeometry --shell "$window")"
        [ "$WIDTH" -lt 1024 ] && dialog=$window && break
      done
      [ -n "$dialog" ] && break
      sleep 0.05
    done
    [ -n "$dialog" ] || fail "no dialog appeared"
    grep -q "^Sound: no sound device (no sound server answered: .*; SDL's audio opened no device: " "$out" ||
      fail "stderr does not say what was tried"
    # Its two buttons side by side, centred near its foot: OK on the left,
    # "Watch without sound" on the right.
    sleep 0.3
    if [ "$mode" = none ]; then
      xdotool mousemove $((X + WIDTH / 2 - 40)) $((Y + HEIGHT - 39)) click 1
      for i in $(seq 1 100); do kill -0 "$demo" 2>/dev/null || break; sleep 0.05; done
      kill -0 "$demo" 2>/dev/null && fail "the program did not end once the dialog was answered"
      wait "$demo"
      code=$?
      [ $code -eq 0 ] || fail "exit code $code"
      [ "$(tail -1 "$out")" = "Can't initialize device" ] || fail "the last line is not the show's message"
    else
      xdotool mousemove $((X + WIDTH / 2 + 40)) $((Y + HEIGHT - 39)) click 1
      visible_window "^TAVRIN TEST PROGRAM$" >/dev/null || fail "the show did not start without sound"
      sleep 1
      grep -q "^Sound: none; the show keeps the tune's pace" "$out" || fail "stderr does not say there is no sound"
      escape_ends_with_code_zero "$demo" || fail "Escape"
    fi
    cat "$out"
    ;;
esac
