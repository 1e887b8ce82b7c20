#!/usr/bin/env bash
# Builds every download of the show from this clone, in build folders of its own made afresh, and
# writes them into one folder (release/ in the clone unless named):
#
#   spiralux_VERSION_amd64.deb             the Debian package
#   spiralux_VERSION_arm64.deb             the same for 64-bit ARM (cross-built)
#   spiralux-VERSION-windows-x64.zip       the Windows program for 64-bit Windows (10 and 11), its
#                                          README and the licences
#   spiralux-VERSION-windows-x86.zip       the same for 32-bit Windows
#   spiralux-VERSION-web.tar.gz            the web page's static folder
#   spiralux-VERSION-1280x960.mp4          the whole show as a video (H.264 and AAC)
#   SHA256SUMS
#
# The same commit gives the same bytes wherever and whenever it is built: every time stamp is the
# last commit's (SOURCE_DATE_EPOCH), no build path goes into a program, archives list their files
# in one order with one owner and fixed permissions. The libopenmpt cross-builds come from the
# cache outside the clone that the Windows and web builds share (tools/build/build-libopenmpt.sh).
#
#   tools/build/release.sh [OUTPUT_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$(realpath -m "${1:-$root/release}")"
cd "$root"
work="$root/build-release"

version="$(sed -n 's/^project(demo VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }
commit="$(git rev-parse HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "release: the tree has uncommitted changes; these artefacts are not those of $commit" >&2
fi
SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)"
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C.UTF-8
umask 022
jobs="$(nproc)"
((jobs <= 2)) || jobs=2
started=$(date +%s)
step() { echo "== release $version: $* ($(($(date +%s) - started)) s)"; }

step "installing what is missing"
./install-deps.sh >/dev/null
tools/build/windows/install-deps.sh >/dev/null
tools/build/web/install-deps.sh >/dev/null
tools/build/arm64/install-deps.sh >/dev/null
command -v python3 >/dev/null || tools/build/install-missing-packages.sh python3-minimal >/dev/null

rm -rf "$work" "$out"
mkdir -p "$work" "$out"

step "the Linux programs and the .deb"
cmake -S . -B "$work/linux" -DCMAKE_BUILD_TYPE=Release -DDEMO_BENCHMARKS=OFF >/dev/null
cmake --build "$work/linux" -j"$jobs" --target demo demo-capture compressed_docs >/dev/null
(cd "$work/linux" && cpack -G DEB -B "$work/deb" >/dev/null)
cp "$work/deb/spiralux_${version}_amd64.deb" "$out/"

step "the Linux programs for arm64 and their .deb"
cmake -S . -B "$work/arm64" --toolchain cmake/aarch64-linux-gnu.cmake -DCMAKE_BUILD_TYPE=Release \
  >/dev/null
cmake --build "$work/arm64" -j"$jobs" --target demo demo-capture compressed_docs >/dev/null
(cd "$work/arm64" && cpack -G DEB -B "$work/deb-arm64" >/dev/null)
cp "$work/deb-arm64/spiralux_${version}_arm64.deb" "$out/"

# 64-bit for Windows 10 and 11, 32-bit for older or 32-bit Windows.
for target in x64:mingw-x86_64 x86:mingw-i686; do
  arch=${target%%:*} toolchain=${target#*:}
  step "the Windows program for $arch and its zip"
  cmake -S . -B "$work/windows-$arch" --toolchain "cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$work/windows-$arch" -j"$jobs" --target demo >/dev/null
  (cd "$work/windows-$arch" && cpack -G ZIP -B "$work/zip-$arch" >/dev/null)
  zip_name="spiralux-$version-windows-$arch"
  # CPack's zip holds each file's own time and owner: the archive is written again from its
  # files, in a fixed order, each dated to the commit and readable by everyone.
  python3 - "$work/zip-$arch/$zip_name.zip" "$out/$zip_name.zip" <<'PYTHON'
import os, sys, time, zipfile
source, target = sys.argv[1:]
stamp = time.gmtime(max(int(os.environ["SOURCE_DATE_EPOCH"]), 315532800))[:6]
with zipfile.ZipFile(source) as old, zipfile.ZipFile(target, "w") as new:
    for name in sorted(info.filename for info in old.infolist()):
        entry = zipfile.ZipInfo(name, stamp)
        entry.create_system = 3  # Unix, so that the permissions below are read
        mode = 0o40755 if name.endswith("/") else 0o100755 if name.endswith(".exe") else 0o100644
        entry.external_attr = mode << 16
        entry.compress_type = zipfile.ZIP_DEFLATED
        new.writestr(entry, old.read(name), compresslevel=9)
PYTHON
done

step "the web page and its archive"
NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" cmake -S . -B "$work/web" \
  --toolchain /usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
NODE_PATH="${NODE_PATH:-/usr/share/nodejs}" cmake --build "$work/web" -j"$jobs" --target page \
  >/dev/null
web_name="spiralux-$version-web"
cp -r "$work/web/page" "$work/$web_name"
find "$work/$web_name" -type d -exec chmod 755 {} + -o -type f -exec chmod 644 {} +
tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner --format=gnu \
  -C "$work" -cf - "$web_name" | gzip -9 -n >"$out/$web_name.tar.gz"

step "the whole show as a video"
(cd "$work" && linux/tools/demo-capture --video "spiralux-$version-1280x960.mp4")
mv "$work/spiralux-$version-1280x960.mp4" "$out/"

step "the .nfo and FILE_ID.DIZ in the zip and the page's archive"
for arch in x64 x86; do
  bash tests/dist/scene_files_test.sh "$work/linux/dist/spiralux.nfo" \
    "$work/linux/dist/FILE_ID.DIZ" data/text_script.txt "$out/spiralux-$version-windows-$arch.zip" \
    "$out/$web_name.tar.gz"
done

(cd "$out" && sha256sum -- *.deb *.zip *.tar.gz *.mp4 >SHA256SUMS)
step "done, in $out"
(cd "$out" && ls -l --time-style=+ -- * | awk '{print $5, $NF}')
