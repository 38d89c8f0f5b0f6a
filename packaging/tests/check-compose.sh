#!/bin/sh
# Installs the built tree as a package would and composes its AppStream catalog, as a
# distribution does for its software centre; checks what the centre then shows: Slovak as a
# complete language, the Slovak name, and the keywords a search in either language finds.
# usage: check-compose.sh BUILD_DIR SCRATCH_DIR APP_ID
set -eu
build=$1 scratch=$2 id=$3

fail() { echo "FAIL: $*" >&2; exit 1; }

appstreamcli compose --help >/dev/null 2>&1 || fail "appstreamcli compose is missing; install appstream-compose"
rm -rf "$scratch"
mkdir -p "$scratch"
DESTDIR="$scratch/root" cmake --install "$build" --prefix /usr >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; fail "cmake --install failed"; }
appstreamcli compose --no-color --origin biorhythm --result-root="$scratch/out" \
    --hints-dir="$scratch/hints" --prefix=/usr "$scratch/root" >"$scratch/compose.log" 2>&1 ||
    { cat "$scratch/compose.log" >&2; fail "appstreamcli compose failed"; }
cat "$scratch/compose.log"
catalog=$scratch/out/usr/share/swcatalog/xml/biorhythm.xml.gz
[ -f "$catalog" ] || fail "no catalog at $catalog"
zcat "$catalog" >"$scratch/catalog.xml"

# Compose files what it finds wrong under the installed tree's unit in its hints; the one hint
# accepted is the validator's note on the capital letter in the id.
hints=$scratch/hints/biorhythm.hints.yaml
[ -f "$hints" ] || fail "compose wrote no hints file"
found=$(sed -n '/^- Unit: /,$p' "$hints" | sed -n 's/^ *- tag: //p' | grep -vx 'asv-cid-contains-uppercase-letter' || true)
[ -z "$found" ] || { sed -n '/^- Unit: /,$p' "$hints" >&2; fail "compose hints: $found"; }

has() { grep -q -- "$1" "$scratch/catalog.xml" || { cat "$scratch/catalog.xml" >&2; fail "$2"; }; }
has "<id>$id</id>" "the component is not in the catalog"
has '<lang percentage="100">sk</lang>' "Slovak is not listed as complete"
has '<name xml:lang="sk">Biorytmus</name>' "no Slovak name"
has '<keyword>biorytmus</keyword>' "no keyword biorytmus"
has '<keyword>biorhythm</keyword>' "no keyword biorhythm"
has "<icon type=\"cached\"" "no icon cached"
echo "composed: Slovak complete, named and found in both languages"
