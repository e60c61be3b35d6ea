#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as configured in the build
# folder pass their validators without a warning; the metainfo names the
# licence and no home page on a loopback address (a developer's web host).
# Usage: desktop-data-test.sh DESKTOP_ENTRY METAINFO
set -euo pipefail
report=$(desktop-file-validate "$1" 2>&1) || { echo "$report"; exit 1; }
[ -z "$report" ] || { echo "desktop-file-validate: $report"; exit 1; }
appstreamcli validate --no-net "$2"
grep -q '<project_license>[^<]' "$2" || { echo "$2 names no project licence"; exit 1; }
if grep -Eq '<url type="homepage">[a-z]+://(127\.|localhost|\[::1\])' "$2"; then
  echo "$2 names a loopback home page: $(grep '<url type="homepage">' "$2")"
  exit 1
fi
