#!/usr/bin/env bash
# What the real program costs on a screen: starts it under its own Xvfb at
# 1024x768 and at 1920x1080, sound on SDL's dummy driver, and prints for each
# - CPU per frame of the show's process (all its threads, sound included) and
#   of the X server, over SECONDS seconds of the show, and the process's split
#   by thread: the show's own (its main thread), the sound's (the thread that
#   renders the tune), the rest; the sound thread's CPU per second of sound
#   against libopenmpt alone rendering the tune (TUNE_FLOOR), and against
#   libopenmpt alone rendering it at the pace the sound thread woke at (as
#   many frames a wake-up, sleeping between: what waking costs on this
#   machine, the thread's own work aside);
# - resident memory of the show's process, anonymous and file-backed;
# - the time from start to the first present;
# - the median and 99th percentile of the interval between presents;
# - the floor: a plain memset of the frame's output bytes (width x height x 4),
#   hot (one buffer in the caches) and cold (16 buffers in turn, more than the
#   last-level cache: the pixmap the X server reads between frames is cold).
# On 1024x768 it checks the goals for an otherwise idle machine and exits 1
# when one is missed: CPU per frame at most 15 memsets and 1.4 cold ones,
# resident memory at most 25 MB, first present within 200 ms, 99th
# percentile within 1 ms of 1/60 s; on 1920x1080, where the picture covers
# less of the window, CPU per frame at most 0.8 cold memsets. A busy machine
# misses them; the figures say by how much.
#
# Sound goes to SDL's dummy driver; MEASURE_SOUND=server plays it to a
# private PulseAudio server with a null sink instead (pulse.sh).
#
#   measure_display.sh DEMO PRESENT_PROBE_LIB MEMSET_FLOOR TUNE_FLOOR [SECONDS] [SIZES...]
set -u
demo=$1 probe=$2 floor_tool=$3 tune_floor_tool=$4
seconds=${5:-20}
shift $(($# < 5 ? $# : 5))
sizes=("${@:-1024x768}")
[ $# -eq 0 ] && sizes=(1024x768 1920x1080)
source "$(dirname "$0")/xvfb.sh"
source "$(dirname "$0")/pulse.sh"
sound_path=${MEASURE_SOUND:-sdl}

tick_ms=$(awk -v hz="$(getconf CLK_TCK)" 'BEGIN { print 1000 / hz }')
work=$(mktemp -d)
xvfb_pid="" demo_pid=""
trap 'kill $demo_pid $xvfb_pid 2>/dev/null; stop_pulse; wait 2>/dev/null; rm -rf "$work"' EXIT
if [ "$sound_path" = server ]; then
  start_pulse || exit 1
  sound_env=()
else
  sound_env=(DEMO_SOUND_SDL=1 SDL_AUDIODRIVER=dummy)
fi
tune_floor_ms=$("$tune_floor_tool")

# utime + stime of PID (all its threads), in clock ticks.
cpu_ticks() {
  awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$1/stat"
}

# "TID ROLE NANOSECONDS WAITS" for each thread of PID: its CPU time so far
# (from schedstat, finer than the clock ticks of stat), whether it is the
# show's main thread, the sound's (SDL's audio thread or libpulse's), or
# other, and the times it gave up the CPU to wait (its wake-ups).
thread_ns() {
  local task tid comm role
  for task in /proc/$1/task/*; do
    tid=${task##*/}
    comm=$(cat "$task/comm" 2>/dev/null) || continue
    case $comm in
      SDLAudio* | threaded-ml) role=sound ;;
      *) role=other ;;
    esac
    [ "$tid" = "$1" ] && role=show
    echo "$tid $role $(awk '{ print $1 }' "$task/schedstat" 2>/dev/null || echo 0)" \
      "$(awk '/^voluntary_ctxt_switches:/ { print $2 }' "$task/status" 2>/dev/null || echo 0)"
  done
}

# "anon file" resident kilobytes of PID.
resident_kb() {
  awk '/^RssAnon:/ { a = $2 } /^RssFile:/ { f = $2 } /^RssShmem:/ { s = $2 }
       END { print a, f + s }' "/proc/$1/status"
}

missed=0
for size in "${sizes[@]}"; do
  width=${size%x*} height=${size#*x}
  read -r floor_us cold_floor_us < <("$floor_tool" $((width * height * 4)))

  : >"$work/number"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$work/number" >/dev/null 2>&1 &
  xvfb_pid=$!
  n=$(xvfb_display_number "$work/number" $xvfb_pid) || exit 1
  export DISPLAY=":$n"

  start=$EPOCHREALTIME
  env PRESENT_LOG="$work/presents" LD_PRELOAD="$probe" "${sound_env[@]}" "$demo" 2>"$work/stderr" &
  demo_pid=$!
  # Start-up and the black pause; then the show runs.
  sleep 3
  if ! kill -0 $demo_pid 2>/dev/null; then
    echo "FAIL: the program ended early: $(cat "$work/stderr")"
    exit 1
  fi
  from=$EPOCHREALTIME demo_from=$(cpu_ticks $demo_pid) x_from=$(cpu_ticks $xvfb_pid)
  thread_ns $demo_pid >"$work/threads_from"
  x_ns_from=$(awk '{ print $1 }' /proc/$xvfb_pid/schedstat)
  sleep "$seconds"
  to=$EPOCHREALTIME demo_to=$(cpu_ticks $demo_pid) x_to=$(cpu_ticks $xvfb_pid)
  thread_ns $demo_pid >"$work/threads_to"
  x_ns_to=$(awk '{ print $1 }' /proc/$xvfb_pid/schedstat)
  # "SHOW SOUND OTHER" nanoseconds over the span; threads born in it count from 0.
  read -r show_ns sound_ns other_ns sound_waits < <(awk 'NR == FNR { at[$1] = $3; waits[$1] = $4; next }
    { spent[$2] += $3 - at[$1] } $2 == "sound" { woke += $4 - waits[$1] }
    END { print spent["show"] + 0, spent["sound"] + 0, spent["other"] + 0, woke + 0 }' \
    "$work/threads_from" "$work/threads_to")
  read -r anon_kb file_kb < <(resident_kb $demo_pid)

  xdotool key Escape
  for i in $(seq 1 100); do kill -0 $demo_pid 2>/dev/null || break; sleep 0.05; done
  kill $demo_pid 2>/dev/null
  wait $demo_pid 2>/dev/null
  kill $xvfb_pid 2>/dev/null
  wait $xvfb_pid 2>/dev/null
  demo_pid="" xvfb_pid=""
  # libopenmpt alone woken as often as the sound thread was, the show stopped.
  paced_block=0 paced_ms=0
  if [ "$sound_waits" -gt 0 ]; then
    paced_block=$(awk -v w="$sound_waits" -v s="$seconds" 'BEGIN { printf "%d", 44100 * s / w + 0.5 }')
    paced_ms=$("$tune_floor_tool" "$paced_block") || paced_ms=0
  fi

  echo "$size ($(grep -m1 -i '^display' "$work/stderr" || echo 'the display says nothing of its path'))"
  echo "  $(grep -m1 -i '^sound' "$work/stderr" || echo "sound: $sound_path")"
  echo "  load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  # The intervals between presents inside the measured span, sorted.
  awk -v from="${from/./}" -v to="${to/./}" \
    'NR > 1 && prev >= from && $1 <= to { print ($1 - prev) / 1000 } { prev = $1 }' \
    "$work/presents" | sort -n >"$work/intervals"
  first_us=$(head -1 "$work/presents")
  awk -v first="$(((${first_us:-0} - ${start/./}) / 1000))" -v span="$(((${to/./} - ${from/./}) / 1000))" \
      -v demo_ticks=$((demo_to - demo_from)) -v x_ticks=$((x_to - x_from)) -v tick="$tick_ms" \
      -v anon="$anon_kb" -v file="$file_kb" -v floor="$floor_us" -v bytes=$((width * height * 4)) \
      -v cold="$cold_floor_us" -v show_ns="$show_ns" -v sound_ns="$sound_ns" -v other_ns="$other_ns" \
      -v x_ns=$((x_ns_to - x_ns_from)) -v tune="$tune_floor_ms" \
      -v waits="$sound_waits" -v paced_block="$paced_block" -v paced="$paced_ms" \
      -v check=$([ "$size" = 1024x768 ] && echo 1 || echo 0) \
      -v cold_goal=$(case $size in 1024x768) echo 1.4 ;; 1920x1080) echo 0.8 ;; *) echo 0 ;; esac) '
    { gap[NR] = $1 }
    function goal(ok, text) {
      if (!check && text !~ /cold/) return
      printf "  %-4s %s\n", ok ? "met" : "MISS", text
      if (!ok) missed = 1
    }
    END {
      n = NR
      if (n == 0) { print "  no present seen"; exit 2 }
      median = gap[int((n + 1) / 2)]
      p99 = gap[int(n * 0.99 + 0.5)]
      # From schedstat where the kernel keeps it (nanoseconds), else clock ticks.
      cpu = show_ns + sound_ns + other_ns > 0 ? (show_ns + sound_ns + other_ns) / 1e6 / n : demo_ticks * tick / n
      xcpu = x_ns > 0 ? x_ns / 1e6 / n : x_ticks * tick / n
      rss = (anon + file) / 1024
      printf "  presents: %d in %.1f s (%.1f a second)\n", n, span / 1000, n * 1000 / span
      seconds = span / 1000
      printf "  CPU per frame: show %.2f ms (%.1f x memset, %.2f x cold memset), X server %.2f ms\n", cpu, cpu * 1000 / floor, cpu * 1000 / cold, xcpu
      printf "  by thread, a frame: show %.3f ms, sound %.3f ms, other %.3f ms; X server %.3f ms\n", show_ns / 1e6 / n, sound_ns / 1e6 / n, other_ns / 1e6 / n, x_ns / 1e6 / n
      printf "  sound thread: %.2f ms per second of sound, %.2f x libopenmpt alone (%.2f ms)\n", sound_ns / 1e6 / seconds, sound_ns / 1e6 / seconds / tune, tune
      if (paced > 0) printf "  sound thread woke %.1f times a second: %.2f x libopenmpt alone woken as often (%d frames a wake-up, %.2f ms)\n", waits / seconds, sound_ns / 1e6 / seconds / paced, paced_block, paced
      printf "  memset of %d bytes: %.1f us hot, %.1f us cold\n", bytes, floor, cold
      printf "  resident: %.1f MB (anonymous %.1f MB, file-backed %.1f MB)\n", rss, anon / 1024, file / 1024
      printf "  first present: %d ms after start\n", first
      printf "  interval between presents: median %.2f ms, p99 %.2f ms\n", median, p99
      goal(cpu * 1000 <= 15 * floor, "CPU per frame at most 15 x memset")
      if (cold_goal > 0) goal(cpu * 1000 <= cold_goal * cold, sprintf("CPU per frame at most %.1f x cold memset", cold_goal))
      goal(rss <= 25, "resident memory at most 25 MB")
      goal(first <= 200, "first present within 200 ms")
      goal(p99 <= 1000 / 60 + 1 && p99 >= 1000 / 60 - 1, "p99 interval within 1 ms of 16.67 ms")
      exit missed
    }' "$work/intervals" || missed=1
done
exit $missed
