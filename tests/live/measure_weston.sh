#!/usr/bin/env bash
# How the real program's frames meet a Wayland compositor's repaints: weston's
# X11 backend (pixman renderer) in a private Xvfb, its timeline debug scope
# recorded while the show runs SECONDS seconds (sound on SDL's dummy driver),
# natively on Wayland and through Xwayland, each on the show's own clock
# (DEMO_DISPLAY_FOLLOW_REFRESH=0) and following the display. From the
# timeline, over the show after its first 3 s: the compositor's repaints, the
# ones that show no new picture of the program's window (a repeated frame),
# the window's commits never shown (a newer one came before the next
# repaint), the intervals between repaints that show a new picture, and the
# time from a commit to the refresh that shows it. Through Xwayland the
# commits are Xwayland's, made as it takes the program's pictures.
#
#   measure_weston.sh DEMO [SECONDS]
set -u
demo=$1 seconds=${2:-20}
source "$(dirname "$0")/xvfb.sh"
start_xvfb 1024x768x24 || exit 1
work=$(mktemp -d)
weston_pid=""
trap 'kill $weston_pid 2>/dev/null; wait $weston_pid 2>/dev/null; kill $XVFB_PID 2>/dev/null;
      rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work
weston --backend=x11-backend.so --use-pixman --width=1024 --height=768 --socket=measure \
  --idle-time=0 --xwayland --debug --log="$work/weston.log" >"$work/weston.out" 2>&1 &
weston_pid=$!
xwayland=""
for i in $(seq 1 200); do
  xwayland=$(sed -n 's/.*xserver listening on display \(:[0-9]*\).*/\1/p' "$work/weston.log" 2>/dev/null)
  [ -S "$work/measure" ] && [ -n "$xwayland" ] && break
  sleep 0.05
done
[ -n "$xwayland" ] || { echo "weston did not start"; exit 1; }

# Prints the figures of a timeline; the program's window is the one whose
# description names its title.
summarise() {
  awk '
    function t(line) { match(line, /"T":\[[0-9]+, [0-9]+\]/); split(substr(line, RSTART + 5, RLENGTH - 6), a, ", ")
                       return a[1] * 1000 + a[2] / 1e6 }
    function id(line, key) { match(line, "\"" key "\":[0-9]+"); return substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 3) }
    /"type":"weston_surface"/ && /TAVRIN TEST PROGRAM/ { window[id($0, "id")] = 1 }
    /core_commit_damage/ && (id($0, "ws") in window) { commit[++commits] = t($0) }
    /core_repaint_begin/ { begin[++repaints] = t($0) }
    /core_repaint_finished/ { match($0, /"vblank_monotonic":\[[0-9]+, [0-9]+\]/)
                              split(substr($0, RSTART + 20, RLENGTH - 21), v, ", ")
                              vblank[repaints] = v[1] * 1000 + v[2] / 1e6 }
    END {
      if (commits < 10) { print "  too few commits of the window: " commits; exit 1 }
      from = commit[1] + 3000; to = commit[commits]
      c = 1; last = -1
      for (r = 1; r <= repaints; ++r) {
        if (begin[r] < from || begin[r] > to || !(r in vblank)) continue
        while (c < commits && commit[c + 1] <= begin[r]) ++c
        ++counted
        if (c == last) { ++repeated; continue }
        for (k = last + 1; last >= 0 && k < c; ++k) if (commit[k] >= from) ++never
        if (last >= 0) shownAt[++news] = vblank[r]
        latency[++lat] = vblank[r] - commit[c]
        last = c
      }
      minutes = (to - from) / 60000
      printf "  %d repaints in %.1f s (%.1f Hz); %d show a repeated frame, %d commits never shown\n",
        counted, (to - from) / 1000, counted * 1000 / (to - from), repeated, never
      printf "  per minute: %.0f repeated, %.0f never shown\n", repeated / minutes, never / minutes
      for (i = 2; i <= news; ++i) printf "gap %.3f\n", shownAt[i] - shownAt[i - 1] > "/dev/stderr"
      for (i = 1; i <= lat; ++i) printf "latency %.3f\n", latency[i] > "/dev/stderr"
    }' "$1" 2>"$work/values"
  spread gap "between new pictures"
  spread latency "commit to its refresh"
}

# The median, p1 and p99 of the values tagged NAME.
spread() {
  awk -v tag="$1" '$1 == tag { print $2 }' "$work/values" | sort -n | awk -v text="$2" '
    { v[NR] = $1 }
    END {
      if (!NR) exit
      top = int(NR * 0.99)
      if (top < 1) top = 1
      printf "  %s: median %.2f ms, p1 %.2f ms, p99 %.2f ms\n", text, v[int((NR + 1) / 2)],
        v[int(NR * 0.01) + 1], v[top]
    }'
}

for way in wayland xwayland; do
  for follow in 0 1; do
    if [ $way = wayland ]; then
      environment=(SDL_VIDEODRIVER=wayland WAYLAND_DISPLAY=measure DISPLAY=)
    else
      environment=(SDL_VIDEODRIVER=x11 DISPLAY="$xwayland" WAYLAND_DISPLAY=)
    fi
    rm -f "$work/timeline"
    WAYLAND_DISPLAY=measure weston-debug timeline -o "$work/timeline" &
    debug_pid=$!
    sleep 0.3
    env "${environment[@]}" DEMO_DISPLAY_FOLLOW_REFRESH=$follow DEMO_SOUND_SDL=1 \
      SDL_AUDIODRIVER=dummy "$demo" 2>"$work/stderr" &
    demo_pid=$!
    sleep "$seconds"
    kill $demo_pid
    wait $demo_pid 2>/dev/null
    kill $debug_pid
    wait $debug_pid 2>/dev/null
    echo "== $way, DEMO_DISPLAY_FOLLOW_REFRESH=$follow"
    grep '^Display:' "$work/stderr" | sed 's/^/  /'
    summarise "$work/timeline"
  done
done
