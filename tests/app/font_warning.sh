#!/usr/bin/env bash
# Without the chart's font the window says so on stderr, naming the package; with it, nothing.
set -euo pipefail
program=${1:?usage: font_warning.sh BIORHYTHM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/fonts.conf" <<'XML'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig></fontconfig>
XML
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$work
# The window runs until closed; two seconds are enough to have started and spoken.
FONTCONFIG_FILE=$work/fonts.conf timeout 2 "$program" 2>"$work/without" || true
# The package is installed, so the warning says fontconfig does not list it rather than install it.
grep -q '^biorhythm: warning: the font "Courier New" resolves to .*the package fonts-liberation2 is installed (.*), but fontconfig does not list it: see FONTCONFIG_FILE and fc-list$' \
    "$work/without" || { echo "no warning without fonts:"; cat "$work/without"; exit 1; }
timeout 2 "$program" 2>"$work/with" || true
if grep -q warning "$work/with"; then
    echo "a warning with the fonts in place:"; cat "$work/with"; exit 1
fi
echo "font warning: ok"
