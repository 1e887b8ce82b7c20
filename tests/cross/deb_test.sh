#!/usr/bin/env bash
# A cross build's .deb, as made for the release: for the other machine's architecture, lintian
# clean, holding the two programs built for that machine and depending on its libraries; the
# packed capture tool, unpacked and run under the emulator, captures the whole show as the golden
# log and the native tool have it. Nothing is installed on this machine.
#   deb_test.sh BUILD_DIR VERSION DEBIAN_ARCH ELF_MACHINE EMULATOR NATIVE_CAPTURE GOLDEN_LOG
set -u
build=$1 version=$2 arch=$3 machine=$4 emulator=$5 native=$6 golden=$7
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$work") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack made no package"
  exit 1
fi
deb=$work/spiralux_${version}_$arch.deb
[ -f "$deb" ] || { echo "FAIL: no $(basename "$deb"); made: $(cd "$work" && ls ./*.deb)"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] ||
  fail "Architecture: $(dpkg-deb -f "$deb" Architecture), not $arch"
# The libraries the programs link, as dpkg-shlibdeps found them among the packages of that
# architecture.
depends=$(dpkg-deb -f "$deb" Depends)
echo "depends: $depends"
for library in libc6 libopenmpt0 libsdl2-2.0-0 libpulse0 libpng16-16; do
  [[ $depends == *"$library ("* ]] || fail "no versioned dependency on $library"
done

lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors or warnings"

dpkg-deb -x "$deb" "$work/root"
for program in spiralux spiralux-capture; do
  found=$(od -An -tu2 -j18 -N2 "$work/root/usr/games/$program" | tr -d ' ')
  [ "$found" = "$machine" ] || fail "$program is for ELF machine $found, not $machine"
done
[ "$($emulator "$work/root/usr/games/spiralux" --version)" = "spiralux $version" ] ||
  fail "the packed spiralux does not start under $emulator"
bash "$(dirname "$0")/capture_test.sh" "$machine" "$emulator" \
  "$work/root/usr/games/spiralux-capture" "$native" "$golden" || fail "the packed capture tool's show is not the golden one"

if ((failures)); then exit 1; fi
echo "1 passed, 0 failed"
