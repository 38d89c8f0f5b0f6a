#!/bin/bash
# The real program on native Wayland: weston's X11 back end nested in Xvfb (the headless back
# end has no keyboard), the program with QT_QPA_PLATFORM=wayland. It must start with its app id
# and caption, take a request typed with xdotool, and show the chart the renderer draws for it,
# found pixel for pixel in a screenshot of weston's output. Leaves nothing running.
# Usage: window_wayland.sh BIORHYTHM BIORHYTHM_RENDER
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=/dev/null
. "$here/../support/xvfb_session.sh"

app=$(realpath "$1")
render=$(realpath "$2")

for tool in Xvfb xdotool weston import convert python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ] ||
    ls /usr/lib/*/qt6/plugins/platforms/libqwayland-generic.so >/dev/null 2>&1 ||
    { echo "SKIP: qt6-wayland is not installed"; exit 77; }

open_workspace
weston_pid=
stop_more() { stop_processes $weston_pid; }

export LC_ALL=C.UTF-8 LANG=C.UTF-8
export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS WAYLAND_DISPLAY

start_xvfb
weston --backend=x11-backend.so --use-pixman --width=1000 --height=740 --no-config \
    --socket=biorhythm-test --idle-time=0 --log="$work/weston.log" >/dev/null 2>&1 &
weston_pid=$!
for _ in $(seq 200); do
    [ -S "$XDG_RUNTIME_DIR/biorhythm-test" ] && break
    kill -0 "$weston_pid" 2>/dev/null || fail "weston ended: $(cat "$work/weston.log")"
    sleep 0.05
done
[ -S "$XDG_RUNTIME_DIR/biorhythm-test" ] || fail "weston made no socket: $(cat "$work/weston.log")"
output=$(timeout 20 xdotool search --sync --onlyvisible --class '^Weston Compositor$' | head -n1 || true)
[ -n "$output" ] || fail "no window of weston's output on the X server"
# Keys typed into the X server reach weston through its output window. Weston draws its own
# pointer into the output: it waits in a corner that no window covers.
xdotool windowfocus --sync "$output"
xdotool mousemove --window "$output" 2 730

person=(--day 15 --month 6 --year 1980 --name "Ab Cd" --maiden Ef --period-year 2000)
QT_QPA_PLATFORM=offscreen "$render" "${person[@]}" --period-month 3 -o "$work/march.png"

QT_QPA_PLATFORM=wayland WAYLAND_DISPLAY=biorhythm-test WAYLAND_DEBUG=client "$app" \
    2>"$work/app.log" &
app_pid=$!

# WAYLAND_DEBUG=client logs every request the program makes: the window's role, app id and
# caption come before its first buffer.
caption=$(printf 'x%.0s' $(seq 50))
for _ in $(seq 200); do
    grep -q 'wl_surface@[0-9]*\.commit' "$work/app.log" &&
        grep -q 'set_title' "$work/app.log" && break
    kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(tail -n 20 "$work/app.log")"
    sleep 0.1
done
grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"io\.github\.biorhythm\.Biorhythm\")" "$work/app.log" ||
    fail "no app id io.github.biorhythm.Biorhythm: $(grep -m3 set_app_id "$work/app.log")"
grep -q "xdg_toplevel@[0-9]*\.set_title(\"$caption\")" "$work/app.log" ||
    fail "no caption of fifty x: $(grep -m3 set_title "$work/app.log")"

# A request typed into the focused window: weston gives a new window the keyboard once it has
# shown it. The chart appears once Enter on "Prepocitaj" has drawn it.
for _ in $(seq 100); do
    grep -q 'wl_keyboard@[0-9]*\.enter' "$work/app.log" && break
    sleep 0.1
done
grep -q 'wl_keyboard@[0-9]*\.enter' "$work/app.log" || fail "weston never gave the window the keyboard"
for text in 15 06 1980 "Ab Cd" Ef 3 2000; do
    xdotool type --delay 40 "$text"
    xdotool key Return
done
xdotool key Return

found=
for _ in $(seq 50); do
    import -window root "$work/screen.png"
    if python3 "$here/find_image.py" "$work/screen.png" "$work/march.png" >"$work/found" 2>&1; then
        found=$(cat "$work/found")
        break
    fi
    sleep 0.3
done
[ -n "$found" ] || {
    cp "$work/screen.png" "${TMPDIR:-/tmp}/window-wayland-screen.png"
    fail "the renderer's chart is nowhere on weston's output" \
        "(screenshot: ${TMPDIR:-/tmp}/window-wayland-screen.png; $(cat "$work/found"))"
}
echo "the chart is on weston's output at $found"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended: $(tail -n 20 "$work/app.log")"
# No window manager's close button to press on Wayland; the program's end is not what is tested.
stop_processes "$app_pid" || true
app_pid=
echo "PASS"
