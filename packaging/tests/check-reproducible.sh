#!/bin/sh
# Two `make package` runs of one commit, in two folders (a git clone, and the unpacked source
# tarball without .git, at a longer path) and minutes apart, must give byte-identical .deb files.
# Built without ccache, so that no object compiled elsewhere hides a difference, and without
# SOURCE_DATE_EPOCH, so that each tree finds the date by itself (git, the tarball's date file).
# usage: check-reproducible.sh SOURCE_DIR SCRATCH_DIR VERSION
set -eu
source=$1 scratch=$2 version=$3
here=$(dirname "$0")

fail() { echo "FAIL: $*" >&2; exit 1; }

unset SOURCE_DATE_EPOCH CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1

sh "$here/check-dist.sh" "$source" "$scratch" "$version"
clone=$scratch/clone
tree=$scratch/unpacked/biorhythm-$version
deb=biorhythm_${version}_$(dpkg --print-architecture).deb
# check-dist.sh left stray files in the clone; a package is built from the commit alone.
git -C "$clone" checkout --quiet -- . && git -C "$clone" clean --quiet -fdx

for dir in "$clone" "$tree"; do
    start=$(date +%s)
    make -C "$dir" package >"$dir.package.log" 2>&1 || { tail -n 40 "$dir.package.log" >&2; fail "make package failed in $dir"; }
    echo "make package in $dir: $(($(date +%s) - start)) s"
    grep -qx 'BUILD_TESTING:BOOL=OFF' "$dir/build/CMakeCache.txt" || fail "make package built the tests in $dir"
    [ -f "$dir/build/$deb" ] || fail "make package wrote no build/$deb in $dir"
    for program in app/biorhythm tools/biorhythm-render; do
        [ -x "$dir/build/$program" ] || fail "$dir has no $program"
    done
done

a=$clone/build/$deb b=$tree/build/$deb
if ! cmp "$a" "$b"; then
    for side in a b; do
        eval "file=\$$side"
        mkdir -p "$scratch/$side"
        (cd "$scratch/$side" && ar x "$file" && ar tv "$file" >ar.txt &&
            dpkg-deb -c "$file" >data.txt && dpkg-deb -x "$file" root)
    done
    diff "$scratch/a/ar.txt" "$scratch/b/ar.txt" >&2 || true
    diff "$scratch/a/data.txt" "$scratch/b/data.txt" >&2 || true
    diff -r "$scratch/a/root" "$scratch/b/root" >&2 || true
    fail "the two packages differ"
fi
echo "the two packages are byte-identical: $deb, $(sha256sum <"$a" | cut -c1-16)…"

# What makes them so: one date on every member, root's ownership, no build folder inside.
epoch=$(git -C "$clone" log -1 --format=%ct)
stamp=$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M')
ar_stamp=$(LC_ALL=C date -u -d "@$epoch" '+%b %e %H:%M %Y' | tr -s ' ')
other=$(LC_ALL=C TZ=UTC ar tv "$a" | awk '{print $4, $5, $6, $7}' | grep -vxF "$ar_stamp" || true)
[ -z "$other" ] || fail "ar members not dated $ar_stamp: $(ar tv "$a")"
newer=$(TZ=UTC dpkg-deb -c "$a" | awk -v s="$stamp" '$4 " " $5 > s')
[ -z "$newer" ] || fail "files newer than the commit's date $stamp: $newer"
owners=$(dpkg-deb -c "$a" | awk '$2 != "root/root"')
[ -z "$owners" ] || fail "files not owned by root/root: $owners"
dpkg-deb -x "$a" "$scratch/root"
if grep -rlF "$scratch" "$scratch/root"; then
    fail "the files above name a build folder"
fi
echo "every member dated $stamp, owned by root, no build folder named"
