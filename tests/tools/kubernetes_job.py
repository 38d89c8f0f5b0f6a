#!/usr/bin/env python3
"""Runs the container command of docs/kubernetes-indexed-job.yaml here, once for every completion
index, with the volumes' mount paths pointed at scratch folders, and checks that the pods
together write exactly the files and JSON lines of one unsharded run.

Usage: kubernetes_job.py MANIFEST BIORHYTHM_RENDER
"""
import json
import os
import re
import subprocess
import sys
import tempfile


def fail(message):
    print("kubernetes_job: " + message, file=sys.stderr)
    sys.exit(1)


def only(pattern, text, what):
    """The one match of `pattern` in the manifest; a second one would make the test guess."""
    found = re.findall(pattern, text, re.MULTILINE)
    if len(found) != 1:
        fail(f"the manifest should have one {what}, not {len(found)}")
    return found[0]


def read_manifest(path):
    with open(path, encoding="utf-8") as file:
        text = file.read()
    # The command is a flow sequence of quoted strings, which is JSON as well as YAML.
    command = json.loads(only(r"^\s*command:\s*(\[.*\])\s*$", text, "command"))
    if not command or not all(isinstance(word, str) for word in command):
        fail("the command should be a list of strings")
    if only(r"^\s*completionMode:\s*(\S+)\s*$", text, "completionMode") != "Indexed":
        fail("the job should be an Indexed Job")
    completions = int(only(r"^\s*completions:\s*(\d+)\s*$", text, "completions"))
    mounts = re.findall(r"^\s*mountPath:\s*(/\S+)\s*$", text, re.MULTILINE)
    if not mounts:
        fail("the manifest mounts no volume")
    return command, completions, mounts


def relocated(word, mounts, root):
    """`word` with each mount path (as a whole path prefix) moved under `root`."""
    for mount in mounts:
        word = re.sub(r"(?<![\w./-])" + re.escape(mount) + r"(?=/|\s|$)", root + mount, word)
    return word


def files_of(folder, suffix):
    files = {}
    for name in sorted(os.listdir(folder)):
        if name.endswith(suffix):
            with open(os.path.join(folder, name), "rb") as file:
                files[name] = file.read()
    return files


def lines_by_row(text):
    rows = {}
    for line in text.splitlines():
        if line:
            rows.setdefault(json.loads(line)["row"], []).append(line)
    return rows


def main():
    if len(sys.argv) != 3:
        fail("usage: kubernetes_job.py MANIFEST BIORHYTHM_RENDER")
    command, completions, mounts = read_manifest(sys.argv[1])
    tool = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as root:
        for mount in mounts:
            os.makedirs(root + mount)
        batch = re.search(r"--batch\s+(\S+)", " ".join(command))
        if not batch or not any(batch.group(1).startswith(m + "/") for m in mounts):
            fail("the command should read its --batch file from a mounted volume")
        rows = ["day,month,year,name,maiden,period_month,period_year"]
        for n in range(1, 12):
            rows.append(f'{n},{n},19{50 + n},"Person {n}",,{99 if n == 7 else n},2024')
        with open(root + batch.group(1), "w", encoding="utf-8") as file:
            file.write("\n".join(rows) + "\n")

        env = dict(os.environ, LC_ALL="C.UTF-8")
        env["PATH"] = os.path.dirname(tool) + os.pathsep + env.get("PATH", "")
        pod = [relocated(word, mounts, root) for word in command]
        for index in range(completions):
            run = subprocess.run(pod, env=dict(env, JOB_COMPLETION_INDEX=str(index)),
                                 capture_output=True, text=True, timeout=300)
            if run.returncode != 0:
                fail(f"the pod of index {index} failed ({run.returncode}): {run.stderr}")

        whole = os.path.join(root, "whole")
        os.mkdir(whole)
        one = subprocess.run([tool, "--batch", root + batch.group(1), "--json", "-o",
                              os.path.join(whole, "{n}.jpg")],
                             env=env, capture_output=True, text=True, timeout=300)
        if one.returncode != 0:
            fail("the unsharded run failed: " + one.stderr)

        charts = [m for m in mounts if files_of(root + m, ".jpg")]
        if len(charts) != 1:
            fail("the pods should write their charts into one volume")
        written = files_of(root + charts[0], ".jpg")
        expected = files_of(whole, ".jpg")
        if len(expected) != 10 + 12 or written != expected:
            fail(f"the pods wrote {sorted(written)}, one run {sorted(expected)}")
        lines = "".join(text.decode() for text in files_of(root + charts[0], ".jsonl").values())
        if lines_by_row(lines) != lines_by_row(one.stdout):
            fail("the pods' JSON lines do not merge by row into the one run's")
    print(f"kubernetes_job: {completions} pods wrote the {len(expected)} files of one run")


if __name__ == "__main__":
    main()
