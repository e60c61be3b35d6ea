#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo as configured in the build
# folder pass their validators without a warning.
# Usage: desktop-data-test.sh DESKTOP_ENTRY METAINFO
set -euo pipefail
report=$(desktop-file-validate "$1" 2>&1) || { echo "$report"; exit 1; }
[ -z "$report" ] || { echo "desktop-file-validate: $report"; exit 1; }
appstreamcli validate --no-net "$2"
