#!/bin/bash
# The real program heard through Orca, the screen reader itself: under Xvfb with a window
# manager, a private D-Bus session and accessibility bus, and speech-dispatcher's dummy output
# module, the window is walked by keyboard (e2e_orca.py) and what Orca spoke is read from its
# debug log. Leaves nothing running.
# Usage: e2e_orca.sh BIORHYTHM [desktop|laptop|bench]   (Orca's keyboard layout, desktop by
# default; bench prints the milliseconds from Return on "Prepocitaj" until the chart is spoken).
# E2E_ORCA_KEEP=FILE keeps a copy of Orca's log there, to see where its time goes
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=/dev/null
. "$here/../support/xvfb_session.sh"

app=$(realpath "$1")
layout=${2:-desktop}

for tool in Xvfb xdotool dbus-daemon orca openbox speech-dispatcher python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
[ -x /usr/libexec/at-spi-bus-launcher ] || { echo "SKIP: at-spi2-core is not installed"; exit 77; }

open_workspace
session_pid=
bus_launcher_pid=
wm_pid=
orca_pid=

# Ends every process whose command line names this run's scratch folder and that is not this
# script: speech-dispatcher detaches from Orca (its parent becomes 1), and the accessibility
# bus's own daemon is the launcher's child; all of them name a path inside $work.
stop_scratch_processes() {
    local pid pids=()
    for pid in $(pgrep -f -- "$work" || true); do
        [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && pids+=("$pid")
    done
    [ ${#pids[@]} -gt 0 ] || return 0
    kill "${pids[@]}" 2>/dev/null || true
    for _ in $(seq 100); do
        local left=0
        for pid in "${pids[@]}"; do
            kill -0 "$pid" 2>/dev/null && left=1
        done
        [ "$left" = 0 ] && return 0
        sleep 0.05
    done
    echo "warning: processes ${pids[*]} did not end" >&2
}

stop_more() {
    stop_processes $orca_pid $wm_pid $bus_launcher_pid
    stop_scratch_processes
    stop_processes $session_pid
}

export LC_ALL=C.UTF-8 LANG=C.UTF-8
export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
export XDG_DATA_HOME=$work/home/.local/share XDG_CACHE_HOME=$work/home/.cache
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
mkdir -p "$XDG_CONFIG_HOME/speech-dispatcher" "$work/orca"
unset QT_QPA_PLATFORM QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS AT_SPI_BUS_ADDRESS
unset WAYLAND_DISPLAY SPEECHD_ADDRESS

# Speech goes to the dummy module: with no sound device Orca would wait on its first utterance.
cat >"$XDG_CONFIG_HOME/speech-dispatcher/speechd.conf" <<'EOF'
AudioOutputMethod "libao"
AddModule "dummy" "sd_dummy" "dummy.conf"
DefaultModule dummy
EOF
# Orca keeps its log block-buffered; line buffering lets the test read it as Orca speaks.
cat >"$work/orca/orca-customizations.py" <<'EOF'
import orca.debug
if orca.debug.debugFile:
    orca.debug.debugFile.reconfigure(line_buffering=True)
EOF

if [ "$layout" = laptop ]; then
    # The laptop layout, CapsLock as Orca's modifier, as Orca's preferences dialog saves it.
    cat >"$work/orca/user-settings.conf" <<'EOF'
{"general": {}, "pronunciations": {}, "keybindings": {},
 "profiles": {"default": {"profile": ["Default", "default"], "pronunciations": {},
                          "keybindings": {}, "keyboardLayout": 2,
                          "orcaModifierKeys": ["Caps_Lock", "Shift_Lock"]}}}
EOF
fi
# No printer at all: the print service is a socket nobody listens on.
export CUPS_SERVER=$work/no-cups.sock
mkdir "$work/saved"

start_xvfb

start_session_bus

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/a11y.log" 2>&1 &
bus_launcher_pid=$!
# A window manager gives Orca an active window to follow.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!

orca -u "$work/orca" --debug-file "$work/orca.log" >"$work/orca.out" 2>&1 &
orca_pid=$!

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$app" 2>"$work/app.log" &
app_pid=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^x{50}$' | head -n1)
[ -n "$window" ] || fail "the window did not appear with its caption of fifty x"

status=0
timeout 500 python3 "$here/e2e_orca.py" "$work/orca.log" "$window" "$orca_pid" "$work/app.log" \
    "$layout" "$work/saved" || status=$?
if [ "$status" != 0 ]; then
    cp "$work/orca.log" "${TMPDIR:-/tmp}/e2e-orca.log" 2>/dev/null || true
    fail "heard through Orca (its log: ${TMPDIR:-/tmp}/e2e-orca.log; program's messages:" \
        "$(cat "$work/app.log"))"
fi

if [ -n "${E2E_ORCA_KEEP:-}" ]; then cp "$work/orca.log" "$E2E_ORCA_KEEP"; fi
close_window_and_check "$window"
echo "PASS"
