#!/usr/bin/env bash
# deploy/arvenhold-upload against a local rsync target (a folder): a signed
# publish uploaded into an empty folder, then a republish with a changed and
# a removed file over it. After every rsync pass the target is photographed,
# and the order is checked: streams and by-hash/ before the lists, the lists
# before the manifest files, deletions last; .arvenhold-publish/ never
# uploaded (and a copy at the target removed); hard links stay links.
#
# Usage: upload-test.sh UPLOAD_SCRIPT ARVENHOLD_PUBLISH
set -euo pipefail

upload=$1 publish=$2
scratch=$(mktemp -d "${TMPDIR:-/tmp}/arvenhold-upload-XXXXXX")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# rsync on PATH: the real one, then a listing of the target (path and MD5 of
# each file) as it stands after that pass.
real_rsync=$(command -v rsync) || fail "rsync is not installed (scripts/setup installs it)"
mkdir -p "$scratch/bin"
cat >"$scratch/bin/rsync" <<EOF
#!/bin/sh
"$real_rsync" "\$@" || exit \$?
pass=\$(( \$(ls "$scratch/passes" | wc -l) + 1 ))
(cd "$scratch/target" && find . -type f -exec md5sum {} + | sort -k 2) >"$scratch/passes/\$pass"
EOF
chmod +x "$scratch/bin/rsync"
export PATH=$scratch/bin:$PATH

# A signed publish of one server.
keys=$scratch/keys www=$scratch/www client=$scratch/client target=$scratch/target
mkdir -p "$keys" "$client/system" "$client/data" "$target"
"$publish" keygen --role root "$keys/root.key" >/dev/null
"$publish" keygen --role manifest "$keys/manifest.key" >/dev/null
"$publish" keygen --role successor "$keys/successor.key" >/dev/null
"$publish" rotate "$www" --new-root-key "$keys/root.key" --manifest-key "$keys/manifest.key.pub" \
  --successor-key "$keys/successor.key.pub" >/dev/null
head -c 50000 /dev/urandom >"$client/system/game.exe"
head -c 20000 /dev/urandom >"$client/data/old.pak"
printf 'first\r\n' >"$client/readme.txt"
signing=(--manifest-key "$keys/manifest.key" --origin 127.0.0.1:8080)
"$publish" build --server 1 "${signing[@]}" "$client" "$www" >/dev/null
"$publish" servers "$www" 1 "One" "" "" "" >/dev/null
[ -f "$www/release.manifest" ] && [ -d "$www/by-hash" ] && [ -d "$www/.arvenhold-publish" ] ||
  fail "the publisher wrote no signed tree with by-hash/ and its state folder"

# Which class a file of the tree is in: 1 streams, by-hash/ and the rest,
# 2 lists, 3 manifest files, 4 what is never uploaded (only deleted).
class_of() {
  case $1 in
    ./.arvenhold-publish/*) echo 4 ;;
    ./release.manifest | ./release.manifest.sig) echo 3 ;;
    *.patchl | ./Settings.txt | ./Version.txt) echo 2 ;;
    *) echo 1 ;;
  esac
}
listing() { (cd "$1" && find . -type f -exec md5sum {} + | sort -k 2); }
content_in() { awk -v file="$2" '$2 == file { print $1 }' <<<"$1"; }  # listing, file: its MD5, or nothing

# Checks the photographs of one upload of $www into a target that held
# $before: after pass N every file of class N or below is current (or, if
# $www no longer holds it, still there), every later one as it was before.
check_order() {
  local before=$1 after pass file sum class wanted
  after=$(listing "$www" | grep -v ' \./\.arvenhold-publish/')
  [ "$(ls "$scratch/passes" | wc -l)" -eq 4 ] || fail "expected 4 rsync passes, saw $(ls "$scratch/passes" | wc -l)"
  for pass in 1 2 3; do
    while read -r sum file; do
      class=$(class_of "$file")
      if [ "$class" -le "$pass" ] && [ -n "$(content_in "$after" "$file")" ]; then
        wanted=$(content_in "$after" "$file")
      else
        wanted=$(content_in "$before" "$file")
      fi
      [ -n "$wanted" ] || fail "pass $pass put $file in place, which belongs to a later pass or is never uploaded"
      [ "$sum" = "$wanted" ] || fail "after pass $pass $file has the wrong content (its class: $class)"
    done <"$scratch/passes/$pass"
    while read -r sum file; do
      [ "$(class_of "$file")" -le "$pass" ] || continue
      [ -n "$(content_in "$(cat "$scratch/passes/$pass")" "$file")" ] || fail "after pass $pass the target lacks $file"
    done <<<"$after"
    while read -r sum file; do
      [ -n "$file" ] || continue
      [ -n "$(content_in "$(cat "$scratch/passes/$pass")" "$file")" ] || fail "$file was deleted in pass $pass, before the last"
    done <<<"$before"
  done
  [ "$(cat "$scratch/passes/4")" = "$after" ] || fail "the target differs from $www after the last pass"
}

# The same content, and each of the target's by-hash files a hard link of the
# list or stream it is the hash of, as in $www.
check_links() {
  local linked=0 file
  while read -r file; do
    [ "$(stat -c %h "$target/$file")" = "$(stat -c %h "$www/$file")" ] ||
      fail "$file has $(stat -c %h "$target/$file") links at the target, $(stat -c %h "$www/$file") in $www"
    [ "$(stat -c %h "$www/$file")" -gt 1 ] && linked=$((linked + 1))
  done < <(cd "$www" && find by-hash -type f)
  [ "$linked" -gt 0 ] || fail "the publish has no hard-linked by-hash file to check"
}

# 1. Into an empty folder, with the cron line's form of the command.
mkdir "$scratch/passes"
"$upload" "$www" "$target/" || fail "the first upload failed"
check_order ""
check_links
echo "first upload: 4 passes in order, $(find "$target/by-hash" -type f | wc -l) by-hash files linked"

# 2. A republish (a changed and a removed file) over the first upload, with a
# publisher state folder that an earlier, careless upload left at the target.
mkdir -p "$target/.arvenhold-publish"
echo "/home/operator/client" >"$target/.arvenhold-publish/leaked"
before=$(listing "$target")
printf 'second\r\n' >"$client/readme.txt"
rm "$client/data/old.pak"
"$publish" build --server 1 "${signing[@]}" "$client" "$www" >/dev/null
rm -r "$scratch/passes" && mkdir "$scratch/passes"
"$upload" "$www" "$target" --no-motd || fail "the second upload failed"
check_order "$before"
check_links
[ ! -e "$target/.arvenhold-publish" ] || fail "the state folder left at the target was not removed"
[ ! -e "$target/patchlist_1/data/old.pak.zip" ] || fail "the removed file's stream is still at the target"
echo "republish: changed files before lists before manifest, deletions last"

# 3. A republish within the second of the last upload: a file changed in
# place keeps the patch list's size, a re-sign the manifest files' sizes,
# and here all three keep the times the target has, yet the new ones reach
# it (and the list is linked to its by-hash name again).
printf 'third\r\n' >"$client/readme.txt"
"$publish" build --server 1 "$client" "$www" >/dev/null
[ "$(stat -c %s "$www/patchlist_1/patchlist.patchl")" = "$(stat -c %s "$target/patchlist_1/patchlist.patchl")" ] ||
  fail "the republished patch list changed its size, so this case shows nothing"
same_second=(patchlist_1/patchlist.patchl release.manifest release.manifest.sig)
for file in "${same_second[@]}"; do touch -r "$target/$file" "$www/$file"; done
before=$(listing "$target")
rm -r "$scratch/passes" && mkdir "$scratch/passes"
"$upload" "$www" "$target" || fail "the upload after the republish failed"
for file in "${same_second[@]}"; do
  cmp -s "$www/$file" "$target/$file" || fail "the republished $file did not reach the target"
done
check_order "$before"
check_links
echo "republish in the same second: the new list, manifest and signature uploaded"

# 4. The same in an unsigned tree, where no by-hash name carries the new
# list along: the list still reaches the target.
plain=$scratch/plain plain_target=$scratch/plain-target
mkdir -p "$plain_target"
"$publish" build --server 1 "$client" "$plain" >/dev/null
"$upload" "$plain" "$plain_target/" >/dev/null || fail "the upload of the unsigned tree failed"
printf 'fourth\r\n' >"$client/readme.txt"
"$publish" build --server 1 "$client" "$plain" >/dev/null
list=patchlist_1/patchlist.patchl
[ "$(stat -c %s "$plain/$list")" = "$(stat -c %s "$plain_target/$list")" ] || fail "the unsigned list changed its size"
touch -r "$plain_target/$list" "$plain/$list"
# A crashed run's temporaries of both forms stay behind.
echo leftover >"$plain/patchlist_1/.arvenhold-tmp-4242-0"
echo leftover >"$plain/Version.txt.arvenhold-tmp"
"$upload" "$plain" "$plain_target/" >/dev/null || fail "the second upload of the unsigned tree failed"
cmp -s "$plain/$list" "$plain_target/$list" || fail "the republished unsigned patch list did not reach the target"
leaked=$(cd "$plain_target" && find . -name '*.arvenhold-tmp' -o -name '.arvenhold-tmp-*')
[ -z "$leaked" ] || fail "temporaries were uploaded: $leaked"
echo "unsigned republish in the same second: the new list uploaded"

# 5. Usage: a missing OUT_DIR is refused with status 2 and nothing is sent.
set +e
"$upload" "$scratch/nowhere" "$target" 2>/dev/null
status=$?
set -e
[ "$status" -eq 2 ] || fail "a missing OUT_DIR gave status $status, wanted 2"
echo "passed"
