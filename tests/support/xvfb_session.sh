# Sourced by the tests that run the real window: a private X server, waiting for files, and
# stopping what was started. The caller sets $work, a scratch folder.

fail() { echo "FAIL: $*" >&2; exit 1; }

# Waits up to five seconds for FILE to be written.
wait_file() {
    for _ in $(seq 100); do
        [ -s "$1" ] && return 0
        sleep 0.05
    done
    return 1
}

# Whether PID has ended within about SECONDS; a child that has ended is reaped by the caller.
ended_within() {
    local pid=$1 seconds=$2 i
    for ((i = 0; i < seconds * 20; i++)); do
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.05
    done
    ! kill -0 "$pid" 2>/dev/null
}

# Ends the processes, each waited for so that nothing is left running. One that does not end on
# SIGTERM (blocked in a call to a bus that is gone, say) is killed: a stop must not hang the test.
stop_processes() {
    for pid in "$@"; do
        kill "$pid" 2>/dev/null
        # Quietly: Orca ends itself with SIGKILL after its shutdown, which bash would report.
        if ! ended_within "$pid" 20 2>/dev/null; then
            echo "warning: process $pid did not end on SIGTERM; killed" >&2
            kill -KILL "$pid" 2>/dev/null
        fi
        wait "$pid" 2>/dev/null
    done
}

# Starts Xvfb on a free display, its screen WIDTHxHEIGHTxDEPTH given or 1024x768x24; sets
# xvfb_pid and exports DISPLAY.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "${1:-1024x768x24}" -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    wait_file "$work/display" || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
    DISPLAY=:$(head -n1 "$work/display")
    export DISPLAY
}

# Starts a private D-Bus session bus; sets session_pid and exports DBUS_SESSION_BUS_ADDRESS. The
# caller stops it (stop_processes $session_pid) after what uses it.
start_session_bus() {
    dbus-daemon --session --nofork --address="unix:path=$work/session-bus" --print-address=3 \
        3>"$work/session-address" >"$work/dbus.log" 2>&1 &
    session_pid=$!
    wait_file "$work/session-address" || fail "dbus-daemon did not start: $(cat "$work/dbus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/session-address")
    export DBUS_SESSION_BUS_ADDRESS
}

# Makes the scratch folder $work; on exit, whatever happened, stops $app_pid, then what the
# caller's stop_more function stops (if it has one), then Xvfb, and removes the folder.
open_workspace() {
    work=$(mktemp -d)
    xvfb_pid=
    app_pid=
    trap close_workspace EXIT
}

close_workspace() {
    local status=$?
    set +e
    stop_processes $app_pid
    if declare -F stop_more >/dev/null; then
        stop_more
    fi
    stop_processes $xvfb_pid
    rm -rf "$work"
    exit "$status"
}

# Closes the window WINDOW as its close button would (close_window.py beside the caller, in
# $here) and checks that the program ended with 0.
close_window_and_check() {
    python3 "$here/close_window.py" "$1"
    local status=0
    ended_within "$app_pid" 60 || fail "the program did not end after its window was closed"
    wait "$app_pid" || status=$?
    app_pid=
    [ "$status" = 0 ] || fail "the program ended with exit code $status: $(cat "$work/app.log")"
}
