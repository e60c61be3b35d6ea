#!/usr/bin/env bash
# The launcher answers a lone --help or --version on standard output and exits
# with status 0 without opening a window: no display is given to it.
# Usage: launcher-command-line-test.sh LAUNCHER VERSION
set -euo pipefail
launcher=$1
version=$2
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$launcher" "$@"; }

answer=$(run --version)
[ "$answer" = "Arvenhold $version" ] || { echo "--version printed '$answer'"; exit 1; }
answer=$(run --help)
[ "$(head -n 1 <<<"$answer")" = "Usage: Arvenhold [--help | --version]" ] || { echo "--help printed '$answer'"; exit 1; }
grep -q -- '--version' <<<"$answer" || { echo "--help does not name --version"; exit 1; }
