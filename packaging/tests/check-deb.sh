#!/bin/sh
# Builds the Debian package from an already built tree, then checks what a user would get:
# the control fields, the installed files, and the renderer running from the extracted package.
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
depends=$(dpkg-deb -f "$deb" Depends)
for p in libqt6core6 libqt6gui6 libqt6widgets6 libqt6printsupport6 libjpeg62-turbo fonts-liberation2 libc6; do
    # Whole package names only, so that e.g. libqt6gui6 is not matched inside another name.
    echo "$depends" | tr ',' '\n' | sed 's/^ *//; s/[ (].*//' | grep -qx "$p" ||
        fail "Depends lacks $p: $depends"
done

root=$scratch/root
dpkg -x "$deb" "$root"
for f in \
    usr/bin/biorhythm \
    usr/bin/biorhythm-render \
    "usr/share/applications/$id.desktop" \
    "usr/share/metainfo/$id.metainfo.xml" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" \
    usr/share/man/man1/biorhythm-render.1.gz; do
    [ -s "$root/$f" ] || fail "missing from package: $f"
done
[ -x "$root/usr/bin/biorhythm" ] && [ -x "$root/usr/bin/biorhythm-render" ] || fail "programs not executable"
for n in 16 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${n}x${n}/apps/$id.png
    [ "$(identify -format '%m %wx%h' "$png")" = "PNG ${n}x${n}" ] || fail "icon $png is not a ${n}x${n} PNG"
done
gzip -t "$root/usr/share/man/man1/biorhythm-render.1.gz" || fail "man page is not gzip"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES; do
    zcat "$root/usr/share/man/man1/biorhythm-render.1.gz" | grep -q "^\.SH \"\{0,1\}$section" ||
        fail "man page lacks $section"
done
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
