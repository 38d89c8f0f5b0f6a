#!/bin/bash
# The real program on screens too small for its usual place (235, 99): under Xvfb, the window
# must lie inside the screen, moved no more than it has to. Each screen is a session of its own.
# Usage: window_small_screen.sh BIORHYTHM
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=/dev/null
. "$here/../support/xvfb_session.sh"

app=$(realpath "$1")
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# One screen: SCREEN, QT_SCALE_FACTOR, then the window's expected place and size in the screen's
# pixels.
if [ -n "${SMALL_SCREEN_CASE:-}" ]; then
    read -r screen scale expected <<<"$SMALL_SCREEN_CASE"
    open_workspace
    export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
    mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
    unset QT_QPA_PLATFORM QT_SCREEN_SCALE_FACTORS
    start_xvfb "${screen}x24"
    QT_SCALE_FACTOR=$scale "$app" 2>"$work/app.log" &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^x{50}$' | head -n1)
    [ -n "$window" ] || fail "the window did not appear on $screen"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    sw=${screen%x*} sh=${screen#*x}
    [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$sw" ] && [ $((Y + HEIGHT)) -le "$sh" ] ||
        fail "on $screen at scale $scale the window lies at $X,$Y size ${WIDTH}x$HEIGHT, not inside"
    [ "$X,$Y,${WIDTH}x$HEIGHT" = "$expected" ] ||
        fail "on $screen at scale $scale the window lies at $X,$Y size ${WIDTH}x$HEIGHT, not $expected"
    close_window_and_check "$window"
    echo "$screen at scale $scale: $X,$Y ${WIDTH}x$HEIGHT"
    exit 0
fi

# 960 x 600 fits the width: only the height moves, 21 = 600 - 579. A 1366 x 768 laptop at
# 125 % has 1093 x 614 logical pixels: 35 = 614 - 579, in the screen's pixels 44 and 724 tall.
# A 1280 x 1024 screen at 200 % has 640 x 512 logical pixels, fewer than the window's: it opens
# filling the screen, and its controls scroll.
for case in "960x600 1 235,21,683x579" "1366x768 1.25 294,44,854x724" "1280x1024 2 0,0,1280x1024"; do
    SMALL_SCREEN_CASE=$case "$0" "$@"
done
echo "PASS"
