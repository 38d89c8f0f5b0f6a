#!/bin/bash
# The real program under Xvfb on a private D-Bus session, read over AT-SPI as a screen reader
# reads it (e2e_atspi.py): the window's name, the seven fields' names and labels, the chart's
# name, description and name-change events after requests typed through the keyboard, and the
# text of the refusal box. Starts Xvfb and the session bus itself and leaves nothing running.
# Usage: e2e_atspi.sh BIORHYTHM
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=/dev/null
. "$here/../support/xvfb_session.sh"

app=$(realpath "$1")

for tool in Xvfb xdotool dbus-daemon busctl python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }

open_workspace
session_pid=
# Started on demand by the buses, so not children of this script: "pid:name" of each.
helpers=()

# Ends a helper while its pid still belongs to the program recorded for it, and waits for it.
stop_helper() {
    local pid=$1 comm=$2
    running() {
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$comm" ] &&
            ! grep -q '^State:[[:space:]]*Z' "/proc/$pid/status" 2>/dev/null
    }
    running || return 0
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 100); do
        running || return 0
        sleep 0.05
    done
    echo "warning: process $pid ($comm) did not end" >&2
}

# The accessibility bus helpers and the session bus go after the program, before Xvfb.
stop_more() {
    for entry in "${helpers[@]}"; do
        stop_helper "${entry%%:*}" "${entry#*:}"
    done
    stop_processes $session_pid
}



export LC_ALL=C.UTF-8 LANG=C.UTF-8
export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS AT_SPI_BUS_ADDRESS

start_xvfb

# The session bus starts the accessibility bus on demand; both inherit this environment.
start_session_bus

# remember BUS_ADDRESS NAME: keeps the process that owns NAME on the bus for the cleanup.
remember() {
    local pid
    pid=$(busctl --address="$1" call org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus GetConnectionUnixProcessID s "$2" | cut -d' ' -f2)
    helpers+=("$pid:$(cat "/proc/$pid/comm")")
}

a11y=$(busctl --address="$DBUS_SESSION_BUS_ADDRESS" call org.a11y.Bus /org/a11y/bus org.a11y.Bus \
    GetAddress | sed 's/^s "\(.*\)"$/\1/')
[ -n "$a11y" ] || fail "no accessibility bus"
remember "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus
remember "$a11y" org.freedesktop.DBus
# The registry, started by the accessibility bus at its first call.
busctl --address="$a11y" call org.a11y.atspi.Registry /org/a11y/atspi/registry \
    org.a11y.atspi.Registry GetRegisteredEvents >/dev/null
remember "$a11y" org.a11y.atspi.Registry

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" 2>"$work/app.log" &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --name '^x{50}$' | head -n1)
[ -n "$window" ] || fail "the window did not appear with its caption of fifty x"
xdotool windowfocus --sync "$window"

timeout 240 python3 "$here/e2e_atspi.py" "$a11y" "$app_pid" "$window" ||
    fail "read over AT-SPI (program's messages: $(cat "$work/app.log"))"

close_window_and_check "$window"
echo "PASS"
