#!/bin/sh
# The source release: `make dist` in a fresh clone, twice, into two folders a second apart, must
# give the same bytes and a SHA256SUMS that verifies them; the tarball holds the committed tree
# alone under biorhythm-VERSION/ (not the clone's edits, untracked files or build folder) and
# carries the commit's date. It is then unpacked, with no .git, into SCRATCH/unpacked for
# check-reproducible.sh, which leaves the clone in SCRATCH/clone.
# usage: check-dist.sh SOURCE_DIR SCRATCH_DIR VERSION
set -eu
source=$1 scratch=$2 version=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
clone=$scratch/clone
git clone --quiet --no-hardlinks "$source" "$clone"
# What make dist must leave out: an edit, a new file and a build folder.
echo "edited after the commit" >>"$clone/README.md"
echo stray >"$clone/untracked.txt"
mkdir -p "$clone/build" && echo stray >"$clone/build/stray.txt"

tarball=biorhythm-$version.tar.gz
make -s -C "$clone" dist DIST_DIR="$scratch/dist-a" >"$scratch/dist-a.log" 2>&1 ||
    { cat "$scratch/dist-a.log" >&2; fail "make dist failed"; }
sleep 1
make -s -C "$clone" dist DIST_DIR="$scratch/dist-b" >"$scratch/dist-b.log" 2>&1 ||
    { cat "$scratch/dist-b.log" >&2; fail "make dist failed the second time"; }
grep -q 'uncommitted changes are left out' "$scratch/dist-a.log" ||
    fail "make dist did not say that the edit is left out"
for f in "$tarball" SHA256SUMS; do
    [ -s "$scratch/dist-a/$f" ] || fail "make dist wrote no $f"
    cmp "$scratch/dist-a/$f" "$scratch/dist-b/$f" || fail "two make dist runs differ in $f"
done
(cd "$scratch/dist-a" && sha256sum --check --strict SHA256SUMS) || fail "SHA256SUMS does not verify"
gzip -l "$scratch/dist-a/$tarball" >/dev/null || fail "$tarball is not gzip"
echo "make dist twice: the same bytes, $(sha256sum <"$scratch/dist-a/$tarball" | cut -c1-16)…"

# Every member under the one prefix, and exactly the committed files.
tar -tzf "$scratch/dist-a/$tarball" >"$scratch/members.txt"
outside=$(grep -v "^biorhythm-$version/" "$scratch/members.txt" || true)
[ -z "$outside" ] || fail "members outside biorhythm-$version/: $outside"
sed -n "s|^biorhythm-$version/||p" "$scratch/members.txt" | grep -v '/$' | grep . | sort >"$scratch/files.txt"
git -C "$clone" ls-tree -r --name-only HEAD | sort >"$scratch/committed.txt"
diff "$scratch/committed.txt" "$scratch/files.txt" || fail "the tarball's files are not the committed tree"
owners=$(tar -tvzf "$scratch/dist-a/$tarball" | awk '$2 != "root/root"')
[ -z "$owners" ] || fail "members not owned by root/root: $owners"

unpacked=$scratch/unpacked
mkdir -p "$unpacked"
tar -xzf "$scratch/dist-a/$tarball" -C "$unpacked"
tree=$unpacked/biorhythm-$version
[ ! -e "$tree/.git" ] || fail "the tarball carries .git"
git -C "$clone" show HEAD:README.md | cmp - "$tree/README.md" || fail "the tarball has the edited README.md"
epoch=$(git -C "$clone" log -1 --format=%ct)
[ "$(cat "$tree/cmake/source-date-epoch")" = "$epoch" ] ||
    fail "cmake/source-date-epoch in the tarball is '$(cat "$tree/cmake/source-date-epoch")', not the commit's date $epoch"
newest=$(TZ=UTC tar -tvzf "$scratch/dist-a/$tarball" --full-time | awk '{print $4 " " $5}' | sort -u)
[ "$newest" = "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S')" ] ||
    fail "member times are not the commit's date: $newest"
echo "tarball: the committed tree under biorhythm-$version/, dated $(date -u -d "@$epoch" +%F)"
