#!/usr/bin/env bash
# The programs in the .deb carry Debian's hardening: hardening-check finds them position
# independent, stack protected, with fortified C library calls, read-only relocations and
# immediate binding; they are compiled with control-flow protection (endbr64 at indirect branch
# targets); lintian reports nothing, not even as information. Control-flow integrity as
# hardening-check reads it (the IBT and SHSTK property of the whole program) is not asked for:
# Debian 12's C library start files (crt1.o, crti.o, crtn.o) carry no such property, so the
# linker leaves it off every program built on it.
#   deb_hardening_test.sh BUILD_DIR VERSION
set -u
build=$1 version=$2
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
deb=$(ls "$work"/spiralux_"$version"_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || { echo "FAIL: no spiralux_${version}_*.deb"; exit 1; }
dpkg-deb -x "$deb" "$work/root"

for program in spiralux spiralux-capture; do
  file=$work/root/usr/games/$program
  [ -f "$file" ] || { fail "the package has no /usr/games/$program"; continue; }
  report=$(hardening-check --nocfprotection "$file" 2>&1) || fail "hardening-check: $report"
  for line in "Position Independent Executable: yes" "Stack protected: yes" \
    "Fortify Source functions: yes" "Read-only relocations: yes" "Immediate binding: yes"; do
    grep -qF "$line" <<<"$report" || fail "$program: hardening-check does not say \"$line\""
  done
  if [ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ]; then
    # The compiler puts one at every function whose address is taken (hundreds here); without
    # -fcf-protection only the two of the C runtime's start files are left.
    branches=$(objdump -d --no-show-raw-insn "$file" | grep -c 'endbr64')
    ((branches > 20)) || fail "$program has $branches endbr64: built without -fcf-protection"
  fi
done

lintian -I --fail-on error,warning,info "$deb" >"$work/lintian.log" 2>&1 ||
  fail "lintian: $(grep -v 'running with root privileges' "$work/lintian.log")"

if ((failures)); then exit 1; fi
echo "1 passed, 0 failed"
