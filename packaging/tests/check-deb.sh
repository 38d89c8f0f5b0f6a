#!/bin/sh
# Builds the Debian package from an already built tree, then checks what a user would get:
# lintian's verdict, the control fields, the installed files, and the renderer running from the
# extracted package.
# usage: check-deb.sh BUILD_DIR SCRATCH_DIR VERSION APP_ID
set -eu
build=$1 scratch=$2 version=$3 id=$4

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch/out"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1 ||
    { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }

set -- "$scratch"/out/biorhythm_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "expected one biorhythm_*.deb, got: $*"
deb=$1
case $(basename "$deb") in
    "biorhythm_${version}_$(dpkg --print-architecture).deb") ;;
    *) fail "unexpected package file name $(basename "$deb")" ;;
esac

dpkg-deb -I "$deb" >"$scratch/control.txt"
cat "$scratch/control.txt"
[ "$(dpkg-deb -f "$deb" Package)" = biorhythm ] || fail "Package field"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "Version field"
[ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "Section field"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "Biorhythm developers <biorhythm@users.noreply.github.com>" ] ||
    fail "Maintainer field: $(dpkg-deb -f "$deb" Maintainer)"
depends=$(dpkg-deb -f "$deb" Depends)
# Whole package names only, so that e.g. libqt6gui6 is not matched inside another name.
depends_names=$(echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//')
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libjpeg62-turbo fonts-liberation2 libc6; do
    echo "$depends_names" | grep -qx "$p" || fail "Depends lacks $p: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
[ "$recommends" = qt6-wayland ] || fail "Recommends is not qt6-wayland: $recommends"
twice=$(echo "$depends_names" | sort | uniq -d)
[ -z "$twice" ] || fail "Depends names $twice more than once: $depends"
# The extended description: a few lines, none beyond lintian's 80 columns.
description=$(dpkg-deb -f "$deb" Description)
[ "$(echo "$description" | wc -l)" -ge 4 ] || fail "extended description too short: $description"
long=$(echo "$description" | awk 'length > 80')
[ -z "$long" ] || fail "description lines longer than 80 columns: $long"

# Debian's own checker, every tag shown. Errors and warnings fail, and so do the informational
# tags of unhardened or unstripped binaries. Whatever it says is printed for the log.
lintian --pedantic -I --tag-display-limit 0 --fail-on error,warning "$deb" >"$scratch/lintian.txt" 2>&1 ||
    { cat "$scratch/lintian.txt" >&2; fail "lintian failed to run or found errors"; }
echo "lintian says:"
sed 's/^/  /' "$scratch/lintian.txt"
bad=$(grep -E '^[EW]: |hardening-|binary-has-unneeded-section|unstripped-binary' "$scratch/lintian.txt" || true)
[ -z "$bad" ] || fail "lintian: $bad"

root=$scratch/root
dpkg -x "$deb" "$root"
for f in \
    usr/bin/biorhythm \
    usr/bin/biorhythm-render \
    usr/bin/biorhythm-serve \
    usr/lib/systemd/system/biorhythm-serve.socket \
    usr/lib/systemd/system/biorhythm-serve.service \
    usr/share/man/man1/biorhythm-serve.1.gz \
    "usr/share/applications/$id.desktop" \
    "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    usr/share/man/man1/biorhythm.1.gz \
    usr/share/man/man1/biorhythm-render.1.gz \
    usr/share/doc/biorhythm/copyright \
    usr/share/doc/biorhythm/changelog.gz; do
    [ -s "$root/$f" ] || fail "missing from package: $f"
done
doc=$root/usr/share/doc/biorhythm
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not machine-readable"
grep -q 'Permission is hereby granted, free of charge' "$doc/copyright" || fail "copyright lacks the licence"
zcat "$doc/changelog.gz" >"$scratch/changelog"
[ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "changelog's last entry is not version $version"
for program in biorhythm biorhythm-render biorhythm-serve; do
    file "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
    if readelf -S -W "$root/usr/bin/$program" | grep -q ' \.comment '; then
        fail "$program keeps a .comment section"
    fi
    readelf -d -W "$root/usr/bin/$program" | grep -q 'BIND_NOW' || fail "$program is not bound now"
done
[ -x "$root/usr/bin/biorhythm" ] && [ -x "$root/usr/bin/biorhythm-render" ] || fail "programs not executable"
for n in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${n}x${n}/apps/$id.png
    [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${n}x${n}" ] || fail "icon $png is not a ${n}x${n} PNG"
done
gzip -t "$root/usr/share/man/man1/biorhythm-render.1.gz" || fail "man page is not gzip"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
    zcat "$root/usr/share/man/man1/biorhythm-render.1.gz" | grep -q "^\.SH \"\{0,1\}$section" ||
        fail "biorhythm-render man page lacks $section"
done
gzip -t "$root/usr/share/man/man1/biorhythm.1.gz" || fail "biorhythm man page is not gzip"
for section in NAME SYNOPSIS DESCRIPTION KEYS "PERIOD 99" SAVING PRINTING FILES "EXIT STATUS"; do
    zcat "$root/usr/share/man/man1/biorhythm.1.gz" | grep -q "^\.SH \"\{0,1\}$section" ||
        fail "biorhythm man page lacks $section"
done
grep -qx 'StartupWMClass=biorhythm' "$root/usr/share/applications/$id.desktop" ||
    fail "desktop entry names another window class"
grep -qx "Icon=$id" "$root/usr/share/applications/$id.desktop" || fail "desktop entry names another icon"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$root/usr/share/metainfo/$id.metainfo.xml" ||
    fail "metainfo launches another desktop entry"

# The renderer from the package, with no display and no platform chosen, as on a server.
chart=$scratch/chart.png
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
    "$root/usr/bin/biorhythm-render" --day 7 --month 5 --year 1980 --name "Ab Cd" \
    --period-month 3 --period-year 2025 --today 2025-03-10 -o "$chart" ||
    fail "biorhythm-render from the package exited with $?"
[ -s "$chart" ] || fail "biorhythm-render wrote no $chart"
file "$chart"
[ "$(identify -format '%m %wx%h' "$chart")" = "PNG 640x480" ] || fail "$chart is not a 640x480 PNG"

echo "package check passed: $(basename "$deb")"
