#!/bin/sh
# Runs a checker and fails when it says anything at all: the validators report hints and
# warnings with exit code 0, and each of those is a fault worth fixing here.
# usage: quiet.sh COMMAND [ARG...]
out=$("$@" 2>&1)
status=$?
if [ -n "$out" ]; then
    printf '%s\n' "$out"
    echo "FAIL: $1 printed the lines above" >&2
    exit 1
fi
[ "$status" -eq 0 ] || { echo "FAIL: $1 exited with $status" >&2; exit 1; }
echo "clean: $*"
