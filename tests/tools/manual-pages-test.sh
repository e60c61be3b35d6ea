#!/usr/bin/env bash
# The manual pages that the build makes with help2man document the options of
# every command (release, rotate, prune, check ...), not only the top level:
# each option named below appears with its own description, which only a
# command's help holds (the top level's synopsis names options without one).
# Usage: manual-pages-test.sh MAN_FOLDER
set -euo pipefail
man=$1
expect() {  # page, option, a few words of the option's description
  local page=$man/$1.1 option=$2 words=$3 text
  [ -f "$page" ] || { echo "no manual page $page"; exit 1; }
  # help2man writes each hyphen as \- and may break a line anywhere between words.
  text=$(sed 's/\\-/-/g' "$page" | tr '\n' ' ' | tr -s ' ')
  grep -qF -- "$option" <<<"$text" || { echo "$page does not name $option"; exit 1; }
  grep -qF -- "$words" <<<"$text" || { echo "$page does not describe $option (\"$words\")"; exit 1; }
}
expect arvenhold-publish --critical "globs of the files the quick check verifies"
expect arvenhold-publish --successor-key "KEYFILE.pub of the successor key"
expect arvenhold-publish --new-root-key "the secret key of the new root"
expect arvenhold-publish --dry-run "only print what would be removed"
expect arvenhold-publish --keep-days "keep what the manifests of this many days list"
expect arvenhold-publish --bind "the address (default 127.0.0.1)"
expect arvenhold-publish --origin "the download host the manifest is for"
expect arvenhold-patch --trust-root "trust the release manifests under this root key"
expect arvenhold-patch --custom-list-host "where the custom lists are served"
expect arvenhold-patch --stall-timeout "retry a transfer that brings no byte for this long"
