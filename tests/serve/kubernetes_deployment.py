#!/usr/bin/env python3
"""Reads docs/kubernetes-deployment.yaml as Kubernetes would, checks what a rolling restart
relies on (replicas, probes, the CPU request equal to the drawers, a non-root read-only
container, a grace period beyond the drain, the Service and the autoscaler), then runs the
container's command here, on the loopback, and probes it as the kubelet does: startup and
liveness, readiness, then SIGTERM with readiness failing while it drains, and exit 0 within the
grace period.

Usage: kubernetes_deployment.py MANIFEST BIORHYTHM_SERVE
"""
import os
import tempfile
import re
import signal
import subprocess
import sys
import threading
import urllib.error
import urllib.request

import yaml

# The longest a request already read may take once the drain ends: a head's deadline.
HEAD_DEADLINE = 10


def fail(message):
    print("kubernetes_deployment: " + message, file=sys.stderr)
    sys.exit(1)


def option(command, name):
    if name not in command:
        fail(f"the command has no {name}")
    return command[command.index(name) + 1]


def probe(port, path):
    try:
        with urllib.request.urlopen(f"http://127.0.0.1:{port}{path}", timeout=30) as answer:
            return answer.status
    except urllib.error.HTTPError as error:
        return error.code


def main():
    manifest, program = sys.argv[1], os.path.abspath(sys.argv[2])
    with open(manifest, encoding="utf-8") as file:
        documents = {d["kind"]: d for d in yaml.safe_load_all(file)}
    for kind in ("Deployment", "Service", "HorizontalPodAutoscaler"):
        if kind not in documents:
            fail(f"the manifest has no {kind}")
    deployment = documents["Deployment"]
    if deployment["spec"]["replicas"] < 2:
        fail("fewer than 2 replicas cannot restart without a gap")
    pod = deployment["spec"]["template"]["spec"]
    (container,) = pod["containers"]
    command = container["command"]
    if os.path.basename(command[0]) != "biorhythm-serve":
        fail("the container does not run biorhythm-serve")
    jobs = option(command, "--jobs")
    drain = int(option(command, "--drain-delay"))
    if str(container["resources"]["requests"]["cpu"]) != jobs:
        fail(f"the CPU request {container['resources']['requests']['cpu']} is not the {jobs} drawers")
    grace = pod["terminationGracePeriodSeconds"]
    if grace <= drain + HEAD_DEADLINE:
        fail(f"a grace period of {grace} s does not cover the drain ({drain} s) and a request")
    security = container["securityContext"]
    if not (pod["securityContext"].get("runAsNonRoot") and security.get("readOnlyRootFilesystem")
            and security.get("allowPrivilegeEscalation") is False):
        fail("the container should run as non-root on a read-only root file system")
    port_number = {p["name"]: p["containerPort"] for p in container["ports"]}
    probes = {}
    for kind in ("startupProbe", "livenessProbe", "readinessProbe"):
        get = container[kind]["httpGet"]
        if port_number.get(get["port"], get["port"]) != int(option(command, "--listen").split(":")[-1]):
            fail(f"the {kind} asks another port than the service listens on")
        probes[kind] = get["path"]
    if probes["readinessProbe"] != "/readyz" or probes["livenessProbe"] != "/livez" \
            or probes["startupProbe"] != "/livez":
        fail(f"the probes should be /livez and /readyz: {probes}")
    hpa = documents["HorizontalPodAutoscaler"]
    if hpa["apiVersion"] != "autoscaling/v2" or hpa["spec"]["scaleTargetRef"]["name"] != \
            deployment["metadata"]["name"] or \
            hpa["spec"]["metrics"][0]["resource"]["name"] != "cpu":
        fail("the autoscaler should scale the Deployment on processor use (autoscaling/v2)")
    service = documents["Service"]
    if service["spec"]["selector"] != deployment["spec"]["selector"]["matchLabels"]:
        fail("the Service does not select the Deployment's pods")

    # The pod's command, on the loopback and a port of the system's choosing.
    run = [program] + command[1:]
    run[run.index("--listen") + 1] = "127.0.0.1:0"
    env = dict(os.environ)
    for variable in container.get("env", []):
        env[variable["name"]] = variable["value"]
    with tempfile.TemporaryDirectory() as scratch:
        for name in ("XDG_RUNTIME_DIR", "XDG_CACHE_HOME"):
            env[name] = scratch  # the emptyDir
        process = subprocess.Popen(run, env=env, stderr=subprocess.PIPE, text=True)
        port = None
        for line in process.stderr:
            found = re.match(r"biorhythm-serve: listening on .*:(\d+)$", line.strip())
            if found:
                port = int(found.group(1))
                break
        if port is None:
            fail("the service did not start")
        rest = []
        reader = threading.Thread(target=lambda: rest.extend(process.stderr), daemon=True)
        reader.start()
        for kind in ("startupProbe", "livenessProbe", "readinessProbe"):
            if probe(port, probes[kind]) != 200:
                fail(f"the {kind} failed on a started pod")
        query = "day=7&month=3&year=1980&name=Ann&period_month=12&period_year=2026"
        if probe(port, "/v1/chart.png?" + query) != 200:
            fail("the pod draws no chart")
        process.send_signal(signal.SIGTERM)
        while probe(port, probes["readinessProbe"]) != 503:
            pass  # turns at once; the kubelet's next probe sees it
        if probe(port, probes["livenessProbe"]) != 200:
            fail("a draining pod should stay alive")
        try:
            status = process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            fail(f"the pod did not stop within the {grace} s grace period")
        reader.join(30)
        if status != 0:
            fail(f"the pod exited with {status}: {''.join(rest)}")
    print(f"kubernetes_deployment: {deployment['spec']['replicas']} replicas, {jobs} drawers "
          f"each, probes and drain as the manifest says")


if __name__ == "__main__":
    main()
