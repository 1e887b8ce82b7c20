#!/usr/bin/env bash
# The files installed beside the programs: the desktop entry and the AppStream
# metainfo pass their validators, the manual pages render without a warning,
# every place that states the version states the same one, each program's
# --help and manual page list the same options, and the show's the same
# environment switches as its code reads.
#   files_test.sh SOURCE_DIR BUILD_DIST_DIR SHOW CAPTURE VERSION
set -u
source_dir=$1 dist=$2 show=$3 capture=$4 version=$5
linux=$source_dir/dist/linux
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

desktop-file-validate "$linux/spiralux.desktop" || fail "the desktop entry does not validate"
report=$(appstreamcli validate --no-net --pedantic "$linux"/*.metainfo.xml 2>&1) ||
  fail "the metainfo does not validate: $report"
grep -q '<developer_name>[^<]' "$linux"/*.metainfo.xml || fail "the metainfo names no developer"
grep -q '^Exec=spiralux$' "$linux/spiralux.desktop" || fail "the desktop entry does not start the show full screen"

for page in spiralux.6 spiralux-capture.6; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$dist/$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$page: $warnings"
done

# The version: the program, the build, the man pages, the changelog and the metainfo.
[ "$("$show" --version)" = "spiralux $version" ] || fail "--version says \"$("$show" --version)\""
[ "$("$capture" --version)" = "spiralux-capture $version" ] ||
  fail "the capture tool's --version says \"$("$capture" --version)\""
grep -q "^spiralux ($version) " "$linux/changelog" || fail "the changelog has no entry for $version"
grep -q "<release version=\"$version\"" "$linux"/*.metainfo.xml ||
  fail "the metainfo has no release $version"
grep -q "^\.TH .*\"spiralux $version\"" "$dist/spiralux.6" || fail "spiralux.6 is not of $version"

# Options: every --option the help names is in the manual's OPTIONS section, and
# back (--help itself aside, which the capture tool's help does not repeat).
options_in_help() { "$1" --help | grep -o -- '--[a-z]\+' | grep -vx -- --help | sort -u; }
options_in_page() {
  sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$1" | sed 's/\\-/-/g' | grep -o -- '--[a-z]\+' |
    grep -vx -- --help | sort -u
}
for pair in "$show:$dist/spiralux.6" "$capture:$dist/spiralux-capture.6"; do
  program=${pair%%:*} page=${pair#*:}
  help=$(options_in_help "$program")
  manual=$(options_in_page "$page")
  [ -n "$help" ] && [ "$help" = "$manual" ] ||
    fail "$(basename "$page"): --help lists [$(echo $help)], the page [$(echo $manual)]"
done

# The environment switches: each DEMO_ variable the Linux program reads is in its --help and
# in its manual's ENVIRONMENT section, and neither names one the program does not read.
read_by_code=$(cat "$source_dir"/platform/linux/*.cpp "$source_dir"/platform/pulse/*.cpp \
  "$source_dir"/host/linux_main.cpp "$source_dir"/host/host_options.cpp |
  grep -o '"DEMO_[A-Z_]*"' | tr -d '"' | sort -u)
in_help=$("$show" --help | grep -o 'DEMO_[A-Z_]*' | sort -u)
in_page=$(sed -n '/^\.SH ENVIRONMENT/,/^\.SH /p' "$dist/spiralux.6" | grep -o 'DEMO_[A-Z_]\+' |
  sed 's/_$//' | grep -vx DEMO | sort -u)
[ -n "$read_by_code" ] || fail "found no DEMO_ variable in the Linux program's sources"
[ "$read_by_code" = "$in_help" ] ||
  fail "the program reads [$(echo $read_by_code)], its --help names [$(echo $in_help)]"
[ "$read_by_code" = "$in_page" ] ||
  fail "the program reads [$(echo $read_by_code)], spiralux.6 names [$(echo $in_page)]"
# The manual tells how the show keeps time today: on the display's refreshes.
sed -n '/^\.SH DESCRIPTION/,/^\.SH /p' "$dist/spiralux.6" | tr '\n' ' ' | grep -q "display's refresh" ||
  fail "spiralux.6 does not say that the frames follow the display's refresh"

# A wrong option: the usage on standard error, nothing on standard output, code 2.
for program in "$show" "$capture"; do
  out=$("$program" --no-such-option 2>/tmp/files_test_err.$$)
  code=$?
  err=$(cat /tmp/files_test_err.$$)
  rm -f /tmp/files_test_err.$$
  [ $code -eq 2 ] && [ -z "$out" ] && [[ $err == *"usage: "* ]] ||
    fail "$(basename "$program") --no-such-option: code $code, stdout \"$out\", stderr \"$err\""
done

if ((failures)); then exit 1; fi
echo "1 passed, 0 failed"
