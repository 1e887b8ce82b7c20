#!/usr/bin/env bash
# Installs what the web page's build and its browser tests need: Emscripten with the JavaScript
# parser its tools use, Chromium for the tests, node and npm for the test driver, and the source
# entries that let the libopenmpt build fetch Debian's source package.
set -euo pipefail
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"

packages=(emscripten node-acorn chromium dpkg-dev make)
# node and npm may come from elsewhere; Debian's are used only when there are none.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
need_update=0
[ -z "$("$(dirname "$0")/../add-source-entries.sh")" ] || need_update=1

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})) || ((need_update)); then
  $sudo apt-get -o DPkg::Lock::Timeout=900 update
fi
if ((${#missing[@]})); then
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=900 install -y \
    --no-install-recommends "${missing[@]}"
fi
