#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
#   ./check.sh                (JOBS=N ./check.sh builds and tests with N jobs; the default is every core)
set -euo pipefail
cd "$(dirname "$0")"
# The test toolchain on top of what building and playing need.
tools/build/install-test-deps.sh
jobs="${JOBS:-$(nproc)}"

# Runs ctest and adds its counts to the totals printed at the end. A failing test does not stop
# the later steps; the script fails at the end if anything failed.
passed=0
failed=0
skipped=0
run_tests() {
  local log status=0
  log=$(mktemp)
  ctest "$@" 2>&1 | tee "$log" || status=$?
  local summary
  summary=$(grep -E '[0-9]+ tests failed out of [0-9]+' "$log" | tail -1 || true)
  # Tests that skip themselves (a machine that cannot run them) are counted apart.
  local skips
  skips=$(grep -cE '^[[:space:]]+[0-9]+ - .* \(Skipped\)$' "$log" || true)
  rm -f "$log"
  if [[ $summary =~ ([0-9]+)\ tests\ failed\ out\ of\ ([0-9]+) ]]; then
    failed=$((failed + BASH_REMATCH[1]))
    passed=$((passed + BASH_REMATCH[2] - BASH_REMATCH[1] - skips))
    skipped=$((skipped + skips))
  elif ((status != 0)); then
    failed=$((failed + 1))  # ctest itself failed before it could count
  fi
}

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=ON -DDEMO_PACKAGE_TESTS=ON \
  -DDEMO_TESTS=ON >/dev/null
cmake --build build -j"$jobs"
run_tests --test-dir build --output-on-failure -j"$jobs" -LE '^package$'

# The .deb from that build: lintian, then installed with apt-get on this machine, run, removed.
echo "== The Debian package"
run_tests --test-dir build --output-on-failure -L '^package$'

# The whole show once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=ON -DDEMO_SANITIZE=ON \
  -DDEMO_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j"$jobs" --target whole_show_tests
run_tests --test-dir build-sanitize --output-on-failure -R '^WholeShow$'

# The Linux tree once more with clang, warnings as errors: it warns where g++ does not.
echo "== Linux tree with clang"
cmake -S . -B build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug -DDEMO_WERROR=ON >/dev/null
if cmake --build build-clang -j"$jobs"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi

# The Linux programs cross-built for arm64 (Debian's cross compiler, the arm64 libraries installed
# beside this machine's) and run under qemu-user: the whole show captured by the arm64 capture
# tool, from the build tree and from the arm64 .deb, as the golden log and the native tool have it,
# the unit and whole-show tests, and the program's window and sound (docs/arm64.md).
echo "== arm64 programs under qemu-user"
arm64_started=$(date +%s)
tools/build/arm64/install-deps.sh
cmake -S . -B build-arm64 --toolchain cmake/aarch64-linux-gnu.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=ON -DDEMO_TESTS=ON >/dev/null
cmake --build build-arm64 -j"$jobs"
run_tests --test-dir build-arm64 --output-on-failure -j"$jobs"
echo "== arm64 step took $(($(date +%s) - arm64_started)) s"

# The Windows program: cross-built with MinGW-w64 (libopenmpt from Debian's source package, built
# once per version into a cache outside the clone) and run under Wine with a virtual X display and
# a null sound sink: its backend unit tests, the rings picture then Escape, and the whole show.
echo "== Windows program under Wine"
windows_started=$(date +%s)
tools/build/windows/install-deps.sh
cmake -S . -B build-windows --toolchain cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release \
  -DDEMO_WERROR=ON >/dev/null
cmake --build build-windows -j"$jobs"
run_tests --test-dir build-windows --output-on-failure
# Where the kernel runs no 32-bit programs, the Wine tests above skip themselves: the same tree
# built for 64-bit Windows runs them under 64-bit Wine instead, so that the Windows code is
# proven somewhere.
if [ -x /usr/lib/wine/wine ] && { /usr/lib/wine/wine --version >/dev/null 2>&1; [ $? -eq 126 ]; }; then
  echo "== Windows program for 64-bit Windows under 64-bit Wine (no 32-bit programs here)"
  cmake -S . -B build-windows64 --toolchain cmake/mingw-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
    -DDEMO_WERROR=ON >/dev/null
  cmake --build build-windows64 -j"$jobs"
  run_tests --test-dir build-windows64 --output-on-failure
fi
echo "== Windows step took $(($(date +%s) - windows_started)) s"

# The web page: built to WebAssembly with Emscripten (libopenmpt again from Debian's source package,
# cached the same way), played in Chromium, Firefox and WebKit (MiniBrowser under WebKitWebDriver on
# a private Xvfb) from a local server (secure and plain-HTTP origins), the whole show heard at the
# sound server's sink, and the capture core run under node against the native capture tool and
# the golden log.
echo "== Web page in Chromium, Firefox and WebKit"
web_started=$(date +%s)
tools/build/web/install-deps.sh
cmake -S . -B build-web --toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release -DDEMO_WERROR=ON >/dev/null
cmake --build build-web -j"$jobs"
run_tests --test-dir build-web --output-on-failure -L browser
echo "== Web step took $(($(date +%s) - web_started)) s"

# The downloads (.deb, Windows zip, web page, video): built from two clones of this commit in
# folders of different names, one after the other, and compared byte for byte.
echo "== Release built twice and compared"
release_started=$(date +%s)
if tools/build/release-twice.sh; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
fi
echo "== Release step took $(($(date +%s) - release_started)) s"
echo "check: $passed passed, $failed failed, $skipped skipped"
((failed == 0))
