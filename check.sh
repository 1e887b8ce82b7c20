#!/usr/bin/env bash
# Installs what is missing, builds everything with warnings as errors and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
./install-deps.sh
jobs="$(nproc)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=ON >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

# The whole show once more, built with AddressSanitizer and UndefinedBehaviorSanitizer.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEMO_WERROR=ON -DDEMO_SANITIZE=ON \
  -DDEMO_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j"$jobs" --target whole_show_tests
ctest --test-dir build-sanitize --output-on-failure -R '^WholeShow$'
