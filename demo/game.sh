#!/bin/sh
# The demo's game program: notes where and as which process it runs and, with
# a display, opens a small window until it is closed.
echo "$$ $(pwd)" >> "$(pwd)/game-started.log"
if [ -n "${DISPLAY:-}" ] && command -v xmessage >/dev/null 2>&1; then
  exec xmessage -center "The Arvenhold demo game is running in $(pwd)"
fi
echo "Arvenhold demo game started in $(pwd)"
