#!/usr/bin/env bash
# The scene's notes on a release: the .nfo is plain ASCII of at most 80 columns with CRLF line
# ends and names the show, its credits, what each download needs, how to run it and the keys;
# FILE_ID.DIZ is at most 10 lines of 45 characters. The credits are those the show writes (its
# text script: each role ending in a colon, then the handle). Each archive named carries both
# files, the same bytes as those given.
#   scene_files_test.sh NFO DIZ TEXT_SCRIPT [ARCHIVE.zip|ARCHIVE.tar.gz ...]
set -u
nfo=$1 diz=$2 script=$3
shift 3
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Plain ASCII (printable characters and the space), every line ended by CR LF, no longer than the
# limit, at most so many lines.
cr=$(printf '\r')
check_text() {
  local file=$1 columns=$2 lines=$3 name
  name=$(basename "$file")
  [ -s "$file" ] || { fail "$name is missing or empty"; return; }
  local bad
  bad=$(LC_ALL=C grep -n "[^ -~$cr]" "$file" | head -3 | cut -d: -f1 | tr '\n' ' ')
  [ -z "$bad" ] || fail "$name has characters that are not plain ASCII on lines $bad"
  [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$name does not end in CR LF"
  local bare
  bare=$(LC_ALL=C grep -c "[^$cr]$\|^$" "$file")
  ((bare == 0)) || fail "$name has $bare lines without CR LF"
  local widest count
  widest=$(LC_ALL=C tr -d '\r' <"$file" | awk '{ if (length($0) > w) w = length($0) } END { print w + 0 }')
  count=$(LC_ALL=C tr -d '\r' <"$file" | wc -l)
  ((widest <= columns)) || fail "$name has a line of $widest characters (at most $columns)"
  ((count <= lines)) || fail "$name has $count lines (at most $lines)"
}
check_text "$nfo" 80 100000
check_text "$diz" 45 10

# What the .nfo must tell: the show, the credits from the show's own text, the downloads, the keys.
text=$(tr -d '\r' <"$nfo")
# The script's entries: a row, then |word| or =N for entry N's word; a role ends in ": ".
# Only the credits' part counts (its comment names it); the words before and after it are others.
handles=$(awk '
  /^--/ { credits = ($0 ~ /Credits/) }
  /^[0-9]+ +\|/ { word = $0; sub(/^[^|]*\|/, "", word); sub(/\|[^|]*$/, "", word) }
  /^[0-9]+ +=[0-9]+/ { match($0, /=[0-9]+/); word = words[substr($0, RSTART + 1) + 0] }
  /^[0-9]+ +[|=]/ { inCredits[n] = credits; words[n++] = word }
  END {
    for (i = 0; i + 1 < n; i++)
      if (inCredits[i] && words[i] ~ /: $/) { h = words[i + 1]; gsub(/^ +| +$/, "", h); print h }
  }' "$script" | sort -u)
[ "$(echo "$handles" | wc -w)" -ge 6 ] || fail "found only [$(echo $handles)] as credits in $script"
while read -r handle; do
  grep -qwF -- "$handle" <<<"$text" || fail "$(basename "$nfo") does not credit $handle"
done <<<"$handles"
for needed in SPIRALUX "windows-x86.zip" "web.tar.gz" "amd64.deb" "HOW TO RUN" spiralux.exe \
  index.html Escape Alt+Enter; do
  [[ $text == *"$needed"* ]] || fail "$(basename "$nfo") does not mention $needed"
done
[[ $text != *@* ]] || fail "$(basename "$nfo") has a placeholder left: $(grep -o '@[A-Z_]*@' <<<"$text" | head -1)"
[[ $(cat "$diz") != *@* ]] || fail "$(basename "$diz") has a placeholder left"

# Each archive: both files at its top (the page's archive: in its one folder), the same bytes.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for archive in "$@"; do
  rm -rf "${work:?}"/*
  case $archive in
    *.zip) python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' \
             "$archive" "$work" || { fail "$archive does not unpack"; continue; } ;;
    *.tar.gz) tar -xzf "$archive" -C "$work" || { fail "$archive does not unpack"; continue; } ;;
    *) fail "$archive is neither a zip nor a tar.gz"; continue ;;
  esac
  top=$work
  entries=("$work"/*)
  [ ${#entries[@]} -eq 1 ] && [ -d "${entries[0]}" ] && top=${entries[0]}
  for pair in "$nfo:spiralux.nfo" "$diz:FILE_ID.DIZ"; do
    given=${pair%%:*} name=${pair#*:}
    if [ ! -f "$top/$name" ]; then
      fail "$(basename "$archive") has no $name beside its program"
    elif ! cmp -s "$given" "$top/$name"; then
      fail "$(basename "$archive")'s $name differs from $given"
    fi
  done
done

if ((failures)); then exit 1; fi
echo "1 passed, 0 failed"
