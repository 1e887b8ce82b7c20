#!/usr/bin/env bash
# Installs what is missing, builds the show and plays it.
#   ./play.sh [-j N] [OPTIONS OF THE SHOW]     (or JOBS=N ./play.sh; the default is every core)
set -euo pipefail
cd "$(dirname "$0")"
jobs="${JOBS:-$(nproc)}"
case "${1:-}" in
  -j) jobs=$2; shift 2 ;;
  -j*) jobs=${1#-j}; shift ;;
esac
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "play.sh: the job count must be a whole number, not \"$jobs\"" >&2; exit 2; }
./install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target demo -j"$jobs"
exec ./build/demo "$@"
