#!/usr/bin/env bash
# Installs what the web page's build and its browser tests need: Emscripten with the JavaScript
# parser its tools use, Chromium, Firefox and WebKit (WebKitWebDriver with MiniBrowser, which needs
# a display: Xvfb) for the tests with a sound server whose null sink is their sound card (and its
# tools, which record the sink), gdb for the stacks a test prints when a browser stops answering,
# node and npm for the test driver, and the source entries that let the libopenmpt build fetch
# Debian's source package.
set -euo pipefail

packages=(emscripten node-acorn chromium firefox-esr webkit2gtk-driver xvfb pulseaudio pulseaudio-utils gdb dpkg-dev make)
# node and npm may come from elsewhere; Debian's are used only when there are none.
command -v node >/dev/null || packages+=(nodejs)
command -v npm >/dev/null || packages+=(npm)
need_update=0
[ -z "$("$(dirname "$0")/../add-source-entries.sh")" ] || need_update=1

DEMO_APT_UPDATE=$need_update "$(dirname "$0")/../install-missing-packages.sh" "${packages[@]}"
