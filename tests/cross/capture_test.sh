#!/usr/bin/env bash
# The whole show captured by a cross-built capture tool under the emulator: its log must hold every
# line of the golden log at its frame, and its log and sound must be those of the build machine's
# own capture tool, byte for byte, frame for frame.
#   capture_test.sh ELF_MACHINE EMULATOR CAPTURE NATIVE_CAPTURE GOLDEN_LOG
set -u
machine=$1 emulator=$2 capture=$3 native=$4 golden=$5
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Proof that the emulator ran the other machine's program, not one built for this machine:
# e_machine, the two bytes at offset 18 of the ELF header (183 is AArch64).
found=$(od -An -tu2 -j18 -N2 "$capture" | tr -d ' ')
if [ "$found" != "$machine" ]; then
  echo "FAIL: $capture is for ELF machine $found, not $machine"
  exit 1
fi
[ -x "$native" ] || {
  echo "FAIL: no capture tool of this machine at $native (build the Linux tree first:" \
    "cmake -S . -B build && cmake --build build --target demo-capture)"
  exit 1
}

started=$(date +%s%N)
$emulator "$capture" --log "$work/cross.tsv" --audio "$work/cross.wav" || fail "the capture failed"
echo "captured under $emulator in $((($(date +%s%N) - started) / 1000000)) ms" \
  "(load $(cut -d' ' -f1-3 /proc/loadavg))"
"$native" --log "$work/native.tsv" --audio "$work/native.wav" || fail "the native capture failed"

# The golden log: the header, then chosen frames, each line as it stands in the full log
# (line 1 is the header, so frame n is on line n + 2).
header=$(head -n 1 "$golden")
[ "$(head -n 1 "$work/cross.tsv")" = "$header" ] || fail "the log's header is not the golden one"
golden_lines=0
while IFS= read -r line; do
  frame=${line%%$'\t'*}
  logged=$(sed -n "$((frame + 2))p" "$work/cross.tsv")
  [ "$logged" = "$line" ] || fail "frame $frame: logged '$logged', golden '$line'"
  golden_lines=$((golden_lines + 1))
done < <(tail -n +2 "$golden")

frames=$(($(wc -l <"$work/cross.tsv") - 1))
if ! cmp -s "$work/cross.tsv" "$work/native.tsv"; then
  fail "the logs differ from the native one's; first lines that differ:"
  diff "$work/native.tsv" "$work/cross.tsv" | head -n 10
fi
cmp -s "$work/cross.wav" "$work/native.wav" ||
  fail "the sound differs from the native one's: $(cmp "$work/cross.wav" "$work/native.wav")"

echo "$frames frames and $(stat -c %s "$work/cross.wav") bytes of sound as the native tool's;" \
  "$golden_lines golden lines found"
((failures == 0))
