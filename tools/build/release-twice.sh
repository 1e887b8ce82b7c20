#!/usr/bin/env bash
# Proves the downloads reproducible: clones this repository's current commit twice, into folders of
# different names and depths, builds the release in each with tools/build/release.sh, one after the
# other, and compares every artefact byte for byte. On a difference it shows diffoscope's account
# of the first bytes that differ and fails. Uncommitted changes are not part of what it builds.
#
#   tools/build/release-twice.sh [WORK_DIR]      (a temporary folder, removed after, unless named)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
commit="$(git -C "$root" rev-parse HEAD)"
if [ -n "${1:-}" ]; then
  work="$(realpath -m "$1")"
  rm -rf "$work"
  mkdir -p "$work"
else
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
fi
"$root/tools/build/install-missing-packages.sh" diffoscope-minimal >/dev/null

clones=("$work/first/spiralux" "$work/second-build/elsewhere/show")
for i in 0 1; do
  clone=${clones[$i]}
  git clone -q --no-hardlinks "$root" "$clone"
  git -C "$clone" checkout -q --detach "$commit"
  echo "== release $((i + 1)) of 2, in $clone"
  "$clone/tools/build/release.sh" "$work/out-$i"
done

status=0
files=$(cd "$work/out-0" && ls)
[ "$files" = "$(cd "$work/out-1" && ls)" ] || {
  echo "FAIL: the two releases hold different files:"
  diff <(cd "$work/out-0" && ls) <(cd "$work/out-1" && ls) || true
  status=1
}
for file in $files; do
  if cmp -s "$work/out-0/$file" "$work/out-1/$file"; then
    echo "same: $file ($(stat -c %s "$work/out-0/$file") bytes)"
  else
    echo "FAIL: $file differs between the two builds; diffoscope's account, first lines:"
    diffoscope --no-progress --text - "$work/out-0/$file" "$work/out-1/$file" 2>&1 | head -n 80 ||
      true
    status=1
  fi
done
echo "SHA256SUMS of commit $commit:"
cat "$work/out-0/SHA256SUMS"
exit $status
