#!/bin/sh
# Validates the AppStream metainfo at the pedantic level. The one note accepted is the capital
# letter in the component id: the id is the desktop entry's and the icon's file name, and a
# change would break the link to both.
# usage: check-metainfo.sh METAINFO_FILE
set -u
out=$(appstreamcli validate --pedantic --no-net --no-color "$1" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] || { echo "FAIL: appstreamcli exited with $status" >&2; exit 1; }
issues=$(printf '%s\n' "$out" | grep -E '^[EWIP]: ' | grep -v ': cid-contains-uppercase-letter ')
if [ -n "$issues" ]; then
    echo "FAIL: issues beyond the id note:" >&2
    printf '%s\n' "$issues" >&2
    exit 1
fi
grep -q '<lang>sk</lang>' "$1" || { echo "FAIL: the metainfo declares no Slovak" >&2; exit 1; }
