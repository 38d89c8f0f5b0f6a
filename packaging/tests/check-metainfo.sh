#!/bin/sh
# Validates the AppStream metainfo at the pedantic level, as this build writes it and as a build
# with every web address given writes it (screenshots with captions, home page, bug tracker,
# help). The one note accepted is the capital letter in the component id: the id is the desktop
# entry's and the icon's file name, and a change would break the link to both.
# usage: check-metainfo.sh BUILT_METAINFO TEMPLATE METAINFO_CMAKE SCRATCH_DIR
set -u
built=$1 template=$2 writer=$3 scratch=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

validate() {
    out=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1)
    status=$?
    printf '%s\n' "$out"
    [ "$status" -eq 0 ] || fail "appstreamcli exited with $status on $1"
    issues=$(printf '%s\n' "$out" | grep -E '^[EWIP]: ' | grep -v ': cid-contains-uppercase-letter ')
    [ -z "$issues" ] || fail "issues beyond the id note in $1:
$issues"
    if grep -n '@[A-Z_]*@' "$1"; then fail "a placeholder is left in $1"; fi
    # The window's every text is Slovak, so a software centre lists Slovak as complete.
    grep -q '<lang percentage="100">sk</lang>' "$1" || fail "$1 does not declare Slovak at 100 %"
    grep -q '<name xml:lang="sk">Biorytmus</name>' "$1" || fail "$1 has no Slovak name"
}

validate "$built"

rm -rf "$scratch" && mkdir -p "$scratch"
linked=$scratch/linked.metainfo.xml
cmake -DIN="$template" -DOUT="$linked" -DHOMEPAGE=https://example.org/biorhythm \
      -DBUGTRACKER=https://example.org/biorhythm/issues -DHELP=https://example.org/biorhythm/help \
      -DSCREENSHOTS=https://example.org/biorhythm/docs/ -P "$writer" || fail "cmake -P $writer failed"
validate "$linked"
[ "$(grep -c '<screenshot[ >]' "$linked")" -eq 2 ] || fail "not two screenshots in $linked"
[ "$(grep -c '<caption>' "$linked")" -eq 2 ] || fail "not a caption for each screenshot"
[ "$(grep -c '<caption xml:lang="sk">' "$linked")" -eq 2 ] || fail "not a Slovak caption for each"
for shot in window-input window-chart; do
    grep -q ">https://example.org/biorhythm/docs/$shot.png</image>" "$linked" || fail "no $shot.png"
done
for kind in homepage bugtracker help; do
    grep -q "<url type=\"$kind\">https://" "$linked" || fail "no $kind link in $linked"
done
echo "clean: $built and $linked"
