#!/bin/bash
# The window manager's view of the icon: under Xvfb the window carries _NET_WM_ICON, and its
# 16 x 16 picture is the built-in PNG pixel for pixel.
# Usage: window_icon_x11.sh BIORHYTHM ICON_16_PNG
set -euo pipefail

app=$(realpath "$1")
png=$(realpath "$2")
for tool in Xvfb xdotool xprop convert python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    local status=$?
    set +e
    for pid in $app_pid $xvfb_pid; do
        kill "$pid" 2>/dev/null
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# No installed icon theme may stand in for the built-in icon.
export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home XDG_DATA_DIRS=$work/share
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset QT_QPA_PLATFORM

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(head -n1 "$work/display")

"$app" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^x{50}$' | head -n1)
[ -n "$window" ] || fail "the window did not appear"

# The icon follows the first paint; give it a few seconds.
for _ in $(seq 50); do
    xprop -id "$window" -notype 32c _NET_WM_ICON >"$work/icon" 2>/dev/null || true
    grep -q '= 16, 16,' "$work/icon" && break
    sleep 0.1
done
grep -q '= 16, 16,' "$work/icon" || fail "no 16 x 16 _NET_WM_ICON: $(cat "$work/icon")"

convert "$png" -depth 8 rgba:"$work/png.rgba"
python3 - "$work/icon" "$work/png.rgba" <<'PY'
import sys
values = [int(v) for v in open(sys.argv[1]).read().split("=", 1)[1].replace(",", " ").split()]
assert values[:2] == [16, 16], values[:2]
shown = values[2:2 + 256]
raw = open(sys.argv[2], "rb").read()
expected = []
for i in range(256):
    r, g, b, a = raw[4 * i:4 * i + 4]
    # _NET_WM_ICON holds ARGB, colours not premultiplied
    expected.append((a << 24) | (r << 16) | (g << 8) | b if a else 0)
differing = [i for i in range(256) if (shown[i] if shown[i] >> 24 else 0) != expected[i]]
if differing:
    sys.exit(f"FAIL: {len(differing)} of 256 icon pixels differ from the PNG, first at {differing[0]}")
PY
echo "PASS: the window's 16 x 16 icon is the built-in PNG"
