#!/usr/bin/env bash
# Builds Debian's libopenmpt source package into a static WebAssembly library with Emscripten and
# installs it under a cache folder keyed by the package version; a second run finds it and does nothing.
# Prints the install prefix on its last line.
set -euo pipefail
host=wasm32-unknown-none
cache_root="${DEMO_BUILD_CACHE:-/var/cache/demo-build}"
version="$(apt-cache showsrc libopenmpt | sed -n 's/^Version: //p' | sort -V | tail -n 1)"
[ -n "$version" ] || { echo "no source package of libopenmpt is known to apt" >&2; exit 1; }
prefix="$cache_root/libopenmpt-$version-wasm32"

if [ -f "$prefix/lib/libopenmpt.a" ] && [ -f "$prefix/include/libopenmpt/libopenmpt.h" ]; then
  echo "$prefix"
  exit 0
fi

# Emscripten's own tools find the JavaScript parser only where Debian installs node modules.
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
apt-get source --only-source "libopenmpt=$version" >/dev/null 2>&1 || apt-get source --only-source "libopenmpt=$version"
source_dir="$(find . -mindepth 1 -maxdepth 1 -type d -name 'libopenmpt-*' | head -n 1)"
cd "$source_dir"

# The package's config.sub predates wasm32-unknown-emscripten; the bare wasm32 host is accepted and
# emconfigure supplies the compilers. Only the library: every program and optional codec is off.
emconfigure ./configure --host="$host" --prefix="$prefix" CFLAGS="-O2" CXXFLAGS="-O2" \
  --enable-static --disable-shared \
  --disable-openmpt123 --disable-examples --disable-tests --disable-doxygen-doc \
  --without-zlib --without-mpg123 --without-ogg --without-vorbis --without-vorbisfile \
  --without-pulseaudio --without-portaudio --without-portaudiocpp --without-sdl2 \
  --without-sndfile --without-flac >configure.log 2>&1 || { tail -n 40 configure.log >&2; exit 1; }
jobs="$(nproc)"
((jobs <= 2)) || jobs=2
emmake make -j"$jobs" >make.log 2>&1 || { tail -n 40 make.log >&2; exit 1; }
# Staged, then moved into place whole, so an interrupted build never leaves a half-filled cache entry.
emmake make install DESTDIR="$work/stage" >/dev/null 2>&1
mkdir -p "$cache_root"
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
echo "$prefix"
