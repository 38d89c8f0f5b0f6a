#!/usr/bin/env python3
"""Every test of a build tree is labelled with one of the test kinds.

`make check` picks its tests by label, so a test with no kind would silently never run there
(and one with a misspelt kind likewise). Reads the tests as `ctest --show-only=json-v1` lists
them, GoogleTest suites included; prints every test without a kind; exits 1 if there is one.

The listing runs from a scratch folder whose test file only includes the build tree: ctest
writes its log under the folder it runs in, and the tree's own log is being written by the
ctest that runs this test.

Usage: test_labels.py CTEST BUILD_DIR KIND...
"""
import json
import os
import subprocess
import sys
import tempfile


def main():
    ctest, build_dir, kinds = sys.argv[1], sys.argv[2], set(sys.argv[3:])
    with tempfile.TemporaryDirectory() as scratch:
        with open(os.path.join(scratch, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
            f.write(f"subdirs([==[{os.path.abspath(build_dir)}]==])\n")
        listing = subprocess.run([ctest, "--show-only=json-v1"], cwd=scratch, check=True,
                                 capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    if not tests:
        print(f"no tests listed in {build_dir}")
        return 1
    unlabelled = []
    for test in tests:
        labels = next((p["value"] for p in test.get("properties", []) if p["name"] == "LABELS"),
                      [])
        if not kinds.intersection(labels):
            unlabelled.append(f"{test['name']}: labels {labels or 'none'}")
    for line in unlabelled:
        print(f"no kind ({', '.join(sorted(kinds))}) for {line}")
    print(f"{len(tests) - len(unlabelled)} of {len(tests)} tests have a kind")
    return 1 if unlabelled else 0


if __name__ == "__main__":
    sys.exit(main())
