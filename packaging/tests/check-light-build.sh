#!/bin/sh
# A configure with BUILD_TESTING=OFF, as `make run` does it, in a scratch tree: it must succeed
# with GoogleTest and Google Benchmark unavailable, look for no clang tool, and leave the three
# programs as the only executables to link. Nothing is compiled.
# usage: check-light-build.sh SOURCE_DIR SCRATCH_DIR
set -eu
source=$1 scratch=$2

fail() { echo "FAIL: $*" >&2; exit 1; }

rm -rf "$scratch"
mkdir -p "$scratch"
# A find_package of a disabled package that is REQUIRED fails the configure.
cmake -S "$source" -B "$scratch" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON \
    >"$scratch/configure.log" 2>&1 || { cat "$scratch/configure.log" >&2; fail "configure failed"; }

# Every find_* leaves a cache entry; none may name a test or fuzz tool.
looked_up=$(grep -v '^//\|^CMAKE_DISABLE_FIND_PACKAGE_' "$scratch/CMakeCache.txt" | grep -i 'gtest\|gmock\|benchmark\|clang' || true)
[ -z "$looked_up" ] || fail "the light configure looked for test tools: $looked_up"

# Ninja names each link step after its target: CXX_EXECUTABLE_LINKER__<target>_<config>.
executables=$(ninja -C "$scratch" -t targets all |
    sed -n 's/^.*: CXX_EXECUTABLE_LINKER__\(.*\)_RelWithDebInfo$/\1/p' | sort | tr '\n' ' ')
echo "executables: $executables"
[ "$executables" = "biorhythm biorhythm-render biorhythm-serve " ] ||
    fail "expected only biorhythm, biorhythm-render and biorhythm-serve, got: $executables"
if ninja -C "$scratch" -t targets | grep -q '^test:'; then
    fail "the light build has a test target"
fi
echo "light build: only the three programs"
