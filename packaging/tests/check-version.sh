#!/bin/sh
# One version everywhere a user meets it, the project's: the programs' --version, the manual
# pages and the metainfo as the package installs them, the package's file name, control field and
# Debian changelog. The release history of CHANGELOG.md, the metainfo and the Debian changelog
# lists the same versions with the same dates, newest first.
# usage: check-version.sh VERSION RENDERER DEB_FOLDER CHANGELOG_MD APP_ID SCRATCH_DIR
set -eu
version=$1 renderer=$2 debs=$3 changelog_md=$4 id=$5 scratch=$6

fail() { echo "FAIL: $*" >&2; exit 1; }
same() { [ "$2" = "$version" ] || fail "$1 says '$2', not $version"; echo "$1: $2"; }

set -- "$debs"/biorhythm_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one biorhythm_*.deb in $debs, got: $*"
deb=$1
rm -rf "$scratch"
mkdir -p "$scratch"
dpkg-deb -x "$deb" "$scratch/root"
root=$scratch/root

for program in "$renderer" "$root/usr/bin/biorhythm-render"; do
    same "$program --version" "$(QT_QPA_PLATFORM=offscreen "$program" --version | sed -n 's/^biorhythm-render //p')"
done
same "biorhythm-serve --version" "$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/biorhythm-serve" --version | sed -n 's/^biorhythm-serve //p')"
for page in biorhythm biorhythm-render biorhythm-serve; do
    th=$(zcat "$root/usr/share/man/man1/$page.1.gz" | sed -n '/^\.TH /p')
    same "$page(1)" "$(echo "$th" | sed -n 's/^\.TH [^ ]* 1 "[^"]*" "biorhythm \([^"]*\)".*/\1/p')"
    # The release's month, as "December 2026".
    echo "$th" | grep -Eq '^\.TH [^ ]+ 1 "[A-Z][a-z]+ [0-9]{4}" ' || fail "$page(1) has no month and year: $th"
done
same "package file name" "$(basename "$deb" | sed -n 's/^biorhythm_\([^_]*\)_.*\.deb$/\1/p')"
same "package Version" "$(dpkg-deb -f "$deb" Version)"

# The histories, one "VERSION DATE" line per release.
sed -n 's/^## \[\([^]]*\)\] - \([0-9-]*\)$/\1 \2/p' "$changelog_md" >"$scratch/changelog-md.txt"
sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' \
    "$root/usr/share/metainfo/$id.metainfo.xml" >"$scratch/metainfo.txt"
zcat "$root/usr/share/doc/biorhythm/changelog.gz" >"$scratch/changelog"
dpkg-parsechangelog -l "$scratch/changelog" --all --format rfc822 | while IFS= read -r line; do
    case $line in
        Version:*) v=${line#Version: } ;;
        Date:*) echo "$v $(date -u -d "${line#Date: }" +%F)" ;;
    esac
done >"$scratch/debian.txt"
for history in changelog-md metainfo debian; do
    same "newest release in $history" "$(head -n1 "$scratch/$history.txt" | cut -d' ' -f1)"
done
diff "$scratch/changelog-md.txt" "$scratch/metainfo.txt" || fail "CHANGELOG.md and the metainfo list other releases"
diff "$scratch/changelog-md.txt" "$scratch/debian.txt" || fail "CHANGELOG.md and the Debian changelog list other releases"
echo "releases, newest first:"
sed 's/^/  /' "$scratch/changelog-md.txt"
