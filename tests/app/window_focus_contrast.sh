#!/bin/bash
# The keyboard focus as a user sees it on the screen: under Xvfb, the real program under Fusion,
# Adwaita and Adwaita-Dark, a field and a button reached by Tab must stand out at least 3:1 from
# themselves unfocused, in screenshots of the whole screen (import -window root). Each style
# fades its frame in at its own pace, so the test waits for what the screen shows: a control's box
# changes once the keys have reached it, and its mark is complete once two screenshots in a row
# agree (a fade changes the box between any two).
# Usage: window_focus_contrast.sh BIORHYTHM
set -euo pipefail
here=$(dirname "$(realpath "$0")")
# shellcheck source=/dev/null
. "$here/../support/xvfb_session.sh"

app=$(realpath "$1")
for tool in Xvfb xdotool import convert python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

# The controls' boxes in the window, one pixel round each: "Meno a priezvisko" and "Prepocitaj".
field_box=(320 194 491 222)
button_box=(286 499 381 528)

open_workspace
export XDG_RUNTIME_DIR=$work/xdg HOME=$work/home XDG_CONFIG_HOME=$work/home/.config
mkdir -m 700 "$XDG_RUNTIME_DIR" "$HOME"
unset QT_QPA_PLATFORM QT_SCREEN_SCALE_FACTORS QT_SCALE_FACTOR
start_xvfb

# The pixels of the screen's area WIDTHxHEIGHT+LEFT+TOP, raw, into FILE.
grab() {
    import -window root -crop "$1" -depth 8 "rgb:$2"
}

# Waits until the area CROP of the screen stops changing: two screenshots in a row agree. Its
# last pixels are in $work/settled.rgb.
await_settled() {
    grab "$1" "$work/settled.rgb"
    until grab "$1" "$work/now.rgb" && cmp -s "$work/now.rgb" "$work/settled.rgb"; do
        mv "$work/now.rgb" "$work/settled.rgb"
    done
}

# The screen's area of BOX (left top right bottom in the window), as import's -crop takes it.
crop_of() {
    echo "$(($3 - $1))x$(($4 - $2))+$(($1 + X))+$(($2 + Y))"
}

# Prints the contrast of the mark in BOX (left top right bottom in the window) between the
# screen once the box has changed from UNFOCUSED and settled, and UNFOCUSED. A box that never
# changes is a control that never shows its focus: the wait ends when the test's time is up.
mark_contrast() {
    local unfocused=$1 left=$(($2 + X)) top=$(($3 + Y)) right=$(($4 + X)) bottom=$(($5 + Y))
    local crop
    crop=$(crop_of "$2" "$3" "$4" "$5")
    convert "$unfocused" -crop "$crop" -alpha off -depth 8 "rgb:$work/unfocused.rgb"
    until grab "$crop" "$work/now.rgb" && ! cmp -s "$work/now.rgb" "$work/unfocused.rgb"; do :; done
    await_settled "$crop"
    import -window root "$work/focused.png"
    python3 "$here/focus_contrast.py" "$work/focused.png" "$unfocused" \
        "$left,$top,$right,$bottom"
}

status=0
for style in Fusion Adwaita Adwaita-Dark; do
    QT_STYLE_OVERRIDE=$style "$app" 2>"$work/app.log" &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --onlyvisible --name '^x{50}$' | head -n1)
    [ -n "$window" ] || fail "the window did not appear under $style"
    xdotool windowfocus --sync "$window"
    eval "$(xdotool getwindowgeometry --shell "$window")"
    # The birth-day field has the focus: the name field and "Prepocitaj" do not. The screen is
    # black where the window is not drawn yet; once drawn, the two controls' boxes settle.
    until [ "$(import -window root -crop "1x1+$((X + 5))+$((Y + 5))" -depth 8 txt:- |
        grep -o '#[0-9A-F]\{6\}')" != "#000000" ]; do :; done
    await_settled "$(crop_of "${field_box[@]}")"
    await_settled "$(crop_of "${button_box[@]}")"
    import -window root "$work/unfocused.png"
    xdotool key Tab Tab Tab
    field=$(mark_contrast "$work/unfocused.png" "${field_box[@]}")
    xdotool key Tab Tab Tab Tab
    button=$(mark_contrast "$work/unfocused.png" "${button_box[@]}")
    echo "$style: field $field:1, button $button:1"
    for ratio in "$field" "$button"; do
        python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) >= 3 else 1)" "$ratio" ||
            { echo "FAIL: under $style a focus mark stands out only $ratio:1" >&2; status=1; }
    done
    close_window_and_check "$window"
done
[ "$status" = 0 ] && echo "PASS"
exit "$status"
