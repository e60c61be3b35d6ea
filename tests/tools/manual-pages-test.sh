#!/usr/bin/env bash
# The manual pages that the build makes with help2man document the options of
# every command (release, rotate, prune, check ...), not only the top level.
# Usage: manual-pages-test.sh MAN_FOLDER
set -euo pipefail
man=$1
expect() {
  local page=$man/$1.1 option=$2
  [ -f "$page" ] || { echo "no manual page $page"; exit 1; }
  # help2man writes each hyphen of an option as \-.
  grep -qF -- "${option//-/\\-}" "$page" || { echo "$page does not document $option"; exit 1; }
}
for option in --critical --successor-key --new-root-key --dry-run --keep-days --bind --origin; do
  expect arvenhold-publish "$option"
done
for option in --trust-root --custom-list-host --stall-timeout; do
  expect arvenhold-patch "$option"
done
