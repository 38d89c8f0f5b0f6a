#!/bin/bash
# The real program under Xvfb, driven by keys as a user would: a request, its chart compared
# pixel for pixel with the command-line renderer's, "Novy vypocet", a refused request, the month
# steps of period 99, and closing the window.
# Usage: e2e_window.sh BIORHYTHM BIORHYTHM_RENDER [SCREENSHOT_DIR]
# With SCREENSHOT_DIR the window is saved there as window-input.png and window-chart.png.
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=/dev/null
. "$here/../support/xvfb_session.sh"

# A run across midnight renders two different dates of processing: run once more then. Each
# session is a process of its own that cleans up after itself.
if [ -z "${E2E_WINDOW_SESSION:-}" ]; then
    day=$(date +%F)
    status=0
    E2E_WINDOW_SESSION=1 "$0" "$@" || status=$?
    if [ "$status" != 0 ] && [ "$status" != 77 ] && [ "$(date +%F)" != "$day" ]; then
        echo "the date changed during the run; running once more"
        E2E_WINDOW_SESSION=1 exec "$0" "$@"
    fi
    exit "$status"
fi

app=$(realpath "$1")
render=$(realpath "$2")
shots=${3:+$(realpath "$3")}

for tool in Xvfb xdotool import convert compare python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

open_workspace


# Both programs write the date of processing in the locale's short format.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS

start_xvfb

keys() { xdotool key --delay 25 "$@"; }
typed() { xdotool type --delay 25 "$1"; }

# Waits until the chart on the screen equals `expected`, or fails after about ten seconds.
expect_chart() {
    local expected=$1 what=$2 differing=
    for _ in $(seq 50); do
        import -window root "$work/screen.png"
        convert "$work/screen.png" -crop "640x480+$((X + 16))+$((Y + 8))" +repage -alpha off \
            "$work/shown.png"
        differing=$(compare -metric AE "$work/shown.png" "$expected" null: 2>&1 || true)
        [ "$differing" = 0 ] && return 0
        sleep 0.2
    done
    cp "$work/shown.png" "${TMPDIR:-/tmp}/e2e-window-shown.png"
    fail "$what: $differing pixels differ from the renderer's chart" \
        "(shown: ${TMPDIR:-/tmp}/e2e-window-shown.png)"
}

save_window() {
    [ -n "$shots" ] || return 0
    sleep 0.3  # let the last keys repaint before the picture is taken
    import -window root "$work/screen.png"
    convert "$work/screen.png" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/$1"
}

wait_gone() {
    for _ in $(seq 100); do
        xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
        sleep 0.05
    done
    fail "window '$1' did not go away"
}

person=(--day 15 --month 6 --year 1980 --name "Ab Cd" --maiden Ef --period-year 2000)
QT_QPA_PLATFORM=offscreen "$render" "${person[@]}" --period-month 3 -o "$work/march.png"
QT_QPA_PLATFORM=offscreen "$render" "${person[@]}" --period-month 99 -o "$work/all.png"
for f in "$work"/march.png "$work"/all-01.png "$work"/all-03.png; do
    convert "$f" -alpha off "$f"
done

"$app" 2>"$work/app.log" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^x{50}$' | head -n1)
[ -n "$window" ] || fail "the window did not appear"
xdotool windowfocus --sync "$window"
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$X,$Y,$WIDTH,$HEIGHT" = "235,99,683,579" ] ||
    fail "window at $X,$Y size ${WIDTH}x$HEIGHT, not 235,99 683x579"

# Input mode: every field by typing, Enter after each; the last Enter lands on "Prepocitaj".
for text in 15 06 1980 "Ab Cd" Ef 3 2000; do
    typed "$text"
    keys Return
done
save_window window-input.png
keys Return
expect_chart "$work/march.png" "March 2000"

# "Novy vypocet" has the focus; Enter returns to the birth-day field with its text selected.
keys Return
typed 32
keys shift+Tab Return
box=$(timeout 10 xdotool search --sync --onlyvisible --name '^Chyba$' | head -n1)
[ -n "$box" ] || fail "no rejection box for day 32"
xdotool windowfocus --sync "$box"
keys Return
wait_gone '^Chyba$'

# Period 99 from the fields kept: January first, then two steps with "Nasled.".
xdotool windowfocus --sync "$window"
keys Tab
typed 15
keys Tab Tab Tab Tab Tab
typed 99
keys Tab Tab Return
expect_chart "$work/all-01.png" "January 2000 first"
keys Tab Return Return
expect_chart "$work/all-03.png" "March 2000 after two steps"
save_window window-chart.png

close_window_and_check "$window"
echo "PASS"
