#!/usr/bin/env bash
# Builds Debian's libopenmpt source package into a static library for another platform, `windows`
# (32-bit, MinGW-w64), `windows64` (64-bit, MinGW-w64) or `web` (WebAssembly, Emscripten), and installs it under a cache folder keyed
# by the package version; a second run finds it and does nothing. Prints the install prefix on its
# last line.
#
#   build-libopenmpt.sh windows|windows64|web
set -euo pipefail
case "${1:-}" in
  windows | windows64)
    host=i686-w64-mingw32
    [ "$1" = windows ] || host=x86_64-w64-mingw32
    suffix=$host
    # The posix thread model gives the C++ library its std::mutex and std::thread; linked
    # statically later.
    configure=(./configure CC="$host-gcc-posix" CXX="$host-g++-posix")
    make=(make)
    ;;
  web)
    # The package's config.sub predates wasm32-unknown-emscripten; the bare wasm32 host is
    # accepted and emconfigure supplies the compilers.
    host=wasm32-unknown-none
    suffix=wasm32
    configure=(emconfigure ./configure)
    make=(emmake make)
    # Emscripten's own tools find the JavaScript parser only where Debian installs node modules.
    export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
    ;;
  *)
    echo "usage: build-libopenmpt.sh windows|windows64|web" >&2
    exit 2
    ;;
esac
cache_root="${DEMO_BUILD_CACHE:-/var/cache/demo-build}"
version="$(apt-cache showsrc libopenmpt | sed -n 's/^Version: //p' | sort -V | tail -n 1)"
[ -n "$version" ] || { echo "no source package of libopenmpt is known to apt" >&2; exit 1; }
prefix="$cache_root/libopenmpt-$version-$suffix"

if [ -f "$prefix/lib/libopenmpt.a" ] && [ -f "$prefix/include/libopenmpt/libopenmpt.h" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source --only-source "libopenmpt=$version" >/dev/null 2>&1 || apt-get source --only-source "libopenmpt=$version"
source_dir="$(find . -mindepth 1 -maxdepth 1 -type d -name 'libopenmpt-*' | head -n 1)"
cd "$source_dir"

# Only the library: every program and optional codec is off.
"${configure[@]}" --host="$host" --prefix="$prefix" CFLAGS="-O2" CXXFLAGS="-O2" \
  --enable-static --disable-shared \
  --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
  --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
  --without-sndfile --without-flac >configure.log 2>&1 || { tail -n 40 configure.log >&2; exit 1; }
jobs="$(nproc)"
((jobs <= 2)) || jobs=2
"${make[@]}" -j"$jobs" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
# Staged, then moved into place whole, so an interrupted build never leaves a half-filled cache entry.
"${make[@]}" install DESTDIR="$work/stage" >/dev/null 2>&1
mkdir -p "$cache_root"
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
echo "$prefix"
