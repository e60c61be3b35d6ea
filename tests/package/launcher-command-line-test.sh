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
# Any other argument is refused with the usage line (no window opens: no
# display is given, so a window would fail differently).
status=0
answer=$(run --sever 1 2>&1) || status=$?
[ "$status" = 2 ] || { echo "--sever 1 exited with $status: '$answer'"; exit 1; }
grep -q -- 'unknown option --sever' <<<"$answer" || { echo "--sever 1 printed '$answer'"; exit 1; }
grep -q -- '^Usage: Arvenhold' <<<"$answer" || { echo "--sever 1 printed no usage line: '$answer'"; exit 1; }
