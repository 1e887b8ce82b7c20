#!/usr/bin/env bash
# The .deb as a user gets it: made by CPack from this build, checked by lintian,
# installed with apt-get, run, removed; nothing of it may be left behind.
# Installs on this machine, so it runs only where asked (DEMO_PACKAGE_TESTS).
#   deb_test.sh BUILD_DIR VERSION
set -u
build=$1 version=$2
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
installed() { [ "$(dpkg-query -W -f='${db:Status-Status}' spiralux 2>/dev/null)" = installed ]; }

if installed; then
  echo "spiralux is already installed here; this test would replace and remove it. Skipped."
  exit 77
fi
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"  # apt reads the file as its own user

if ! (cd "$build" && cpack -G DEB -B "$work") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAIL: cpack made no package"
  exit 1
fi
deb=$(ls "$work"/spiralux_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no spiralux_${version}_*.deb"; exit 1; }
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes," \
  "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "depends: $(dpkg-deb -f "$deb" Depends)"

# Only what a user runs or reads: no asset makers, tests or benchmarks.
contents=$(dpkg-deb -c "$deb" | awk '{print substr($6, 2)}' | sed 's|/$||' | grep -v '^$')
programs=$(echo "$contents" | grep -E '/(bin|games|libexec|lib)/' | grep -v '/$' | sort | tr '\n' ' ')
[ "$programs" = "/usr/games/spiralux /usr/games/spiralux-capture " ] ||
  fail "the package holds other programs or libraries: $programs"

lintian --fail-on error,warning "$deb" 2>&1 | grep -v 'running with root privileges'
[ "${PIPESTATUS[0]}" -eq 0 ] || fail "lintian reports errors or warnings"

# What of the package's paths exists before it is installed (shared folders).
existed=()
while read -r path; do
  [ -e "$path" ] && existed+=("$path")
done <<<"$contents"

if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
  --no-install-recommends "$deb" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAIL: apt-get could not install the package"
  exit 1
fi
installed || fail "dpkg does not list spiralux as installed"

# As a user's shell finds them: Debian puts /usr/games on every user's PATH.
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
[ "$(spiralux --version)" = "spiralux $version" ] || fail "spiralux --version: $(spiralux --version 2>&1)"
man -w spiralux >/dev/null 2>&1 || fail "man finds no page for spiralux"
man -w spiralux-capture >/dev/null 2>&1 || fail "man finds no page for spiralux-capture"

# Two seconds of the show: a header, then frames 0 to 119, 735 samples apart.
log=$work/show.tsv
if spiralux-capture --to 2 --log "$log" 2>"$work/capture.err"; then
  header=$(head -1 "$log")
  [ "$header" = "$(printf 'frame\tsample\torder\trow\tsceneIndex\tcueIndex\tbeatFlag\tpictureHash\tpaletteHash')" ] ||
    fail "the log's header is \"$header\""
  wrong=$(awk -F'\t' 'NR > 1 && ($1 != NR - 2 || $2 != 735 * (NR - 2) || NF != 9)' "$log" | head -3)
  lines=$(($(wc -l <"$log") - 1))
  [ $lines -eq 120 ] && [ -z "$wrong" ] || fail "the log has $lines frames; wrong lines: $wrong"
else
  fail "spiralux-capture failed: $(cat "$work/capture.err")"
fi

if ! DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 remove -y spiralux \
  >"$work/remove.log" 2>&1; then
  cat "$work/remove.log"
  fail "apt-get could not remove the package"
fi
status=$(dpkg-query -W -f='${db:Status-Status}' spiralux 2>/dev/null)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "dpkg still knows spiralux as $status"
left=()
while read -r path; do
  [ -e "$path" ] || continue
  for shared in "${existed[@]}"; do [ "$shared" = "$path" ] && continue 2; done
  left+=("$path")
done <<<"$contents"
((${#left[@]} == 0)) || fail "left after removal: ${left[*]}"
ls /var/lib/dpkg/info/spiralux.* >/dev/null 2>&1 && fail "dpkg's records of spiralux are left"

if ((failures)); then exit 1; fi
echo "1 passed, 0 failed"
