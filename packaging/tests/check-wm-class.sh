#!/bin/bash
# The real window under Xvfb: its X11 WM_CLASS must be the desktop entry's StartupWMClass, or
# docks and task bars do not match the window to its launcher and show a second icon.
# usage: check-wm-class.sh PROGRAM DESKTOP_FILE
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=/dev/null
. "$here/../../tests/support/xvfb_session.sh"
program=$1 desktop=$2

for tool in Xvfb xdotool xprop; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (make deps installs it)"
done

expected=$(sed -n 's/^StartupWMClass=//p' "$desktop")
[ -n "$expected" ] || fail "$desktop has no StartupWMClass"

open_workspace

export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
# What a desktop's launcher starts: no platform forced, no resource name of our choosing.
unset QT_QPA_PLATFORM RESOURCE_NAME

start_xvfb

"$program" 2>"$work/app.log" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1) ||
    true
[ -n "$window" ] || fail "the window did not appear: $(cat "$work/app.log")"

# WM_CLASS(STRING) = "instance", "class"
line=$(xprop -id "$window" WM_CLASS)
echo "$line"
class=$(printf '%s\n' "$line" | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ -n "$class" ] || fail "no WM_CLASS on window $window: $line"
[ "$class" = "$expected" ] || fail "WM_CLASS class is '$class', StartupWMClass is '$expected'"
echo "WM_CLASS class $class matches StartupWMClass"
