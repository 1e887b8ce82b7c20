#!/usr/bin/env bash
# Adds source entries (deb-src) for the archive the machine already uses, in a file of their own, so
# that `apt-get source` can fetch Debian's source packages. Prints "added" when it wrote the file, so
# the caller knows to run apt-get update.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
source_list=/etc/apt/sources.list.d/demo-build-src.sources
[ -e "$source_list" ] || [ -e "${source_list%.sources}.list" ] && exit 0
binary_list=/etc/apt/sources.list.d/debian.sources
if [ -e "$binary_list" ]; then
  sed -e 's/^Types: deb$/Types: deb-src/' "$binary_list" | $sudo tee "$source_list" >/dev/null
else
  grep -h '^deb ' /etc/apt/sources.list | sed -e 's/^deb /deb-src /' |
    $sudo tee "${source_list%.sources}.list" >/dev/null
fi
echo added
