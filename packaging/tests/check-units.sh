#!/bin/sh
# The service's systemd units as systemd itself judges them: `systemd-analyze verify` without a
# word, and the service's sandbox at an exposure of 1.5 or lower ("OK" or better) from
# `systemd-analyze security`. The units are checked as installed, but for ExecStart pointing at
# the built program (verify wants it to exist).
#
# Usage: check-units.sh UNITS_DIR BIORHYTHM_SERVE SCRATCH
set -eu
units=$1
program=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
cp "$units/biorhythm-serve.socket" "$units/biorhythm-serve.service" "$scratch/"
sed -i "s#^ExecStart=/usr/bin/biorhythm-serve#ExecStart=$program#" "$scratch/biorhythm-serve.service"
grep -q "^ExecStart=$program" "$scratch/biorhythm-serve.service" || {
    echo "the service's ExecStart is not /usr/bin/biorhythm-serve"
    exit 1
}
# The manual page is installed with the package; its own test renders it.
said=$(systemd-analyze verify --man=no "$scratch/biorhythm-serve.socket" \
    "$scratch/biorhythm-serve.service" 2>&1) || {
    echo "systemd-analyze verify failed: $said"
    exit 1
}
if [ -n "$said" ]; then
    echo "systemd-analyze verify: $said"
    exit 1
fi
report=$(systemd-analyze security --offline=true "$scratch/biorhythm-serve.service" 2>&1)
level=$(printf '%s\n' "$report" | sed -n 's/^→ Overall exposure level for [^:]*: \([0-9.]*\) .*/\1/p')
if [ -z "$level" ]; then
    printf 'no exposure level in:\n%s\n' "$report"
    exit 1
fi
if ! awk -v level="$level" 'BEGIN { exit !(level <= 1.5) }'; then
    printf '%s\n' "$report" | grep -v '^✓'
    echo "the service's exposure is $level, above 1.5"
    exit 1
fi
echo "exposure $level"
