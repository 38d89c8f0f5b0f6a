#!/usr/bin/env python3
"""biorhythm-serve against real clients: curl, raw sockets, systemd-socket-activate and a
datagram socket of the test's own standing in for the service manager.

Usage: serve_e2e.py CASE BIORHYTHM_SERVE BIORHYTHM_RENDER
CASE is one of: bytes, refusals, pipelining, slow_clients, keepalive_limits, drain,
socket_activation, ready.
Every wait is for an event (a line, a datagram, a socket's end, the process's exit); the time
limits only keep a broken service from hanging the test.
"""
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

SERVE = RENDER = None
LIMIT = 60  # seconds: what no wait below takes unless the service is broken
TODAY = "2026-12-18"
NAME = "J\u00e1n Nov\u00e1k"
QUERY = ("day=7&month=3&year=1980&name=J%C3%A1n+Nov%C3%A1k&maiden=Kov%C3%A1%C4%8Dov%C3%A1"
         "&period_month=12&period_year=2026")
FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)
        print("FAIL: " + message, file=sys.stderr)


class Service:
    """biorhythm-serve on an ephemeral loopback port, its standard error collected."""

    def __init__(self, *arguments, env=None, listen="127.0.0.1:0"):
        command = [SERVE, "--listen", listen, *arguments]
        self.process = subprocess.Popen(command, stderr=subprocess.PIPE, env=env or os.environ)
        self.lines = []
        self.port = None
        ready = threading.Event()

        def read():
            for raw in self.process.stderr:
                line = raw.decode("utf-8", "replace")
                self.lines.append(line)
                found = re.match(r"biorhythm-serve: listening on .*:(\d+)$", line.strip())
                if found:
                    self.port = int(found.group(1))
                    ready.set()
            ready.set()

        self.reader = threading.Thread(target=read, daemon=True)
        self.reader.start()
        if not ready.wait(LIMIT) or self.port is None:
            self.process.kill()
            raise SystemExit("the service did not say where it listens: " + "".join(self.lines))

    def url(self, path):
        return f"http://127.0.0.1:{self.port}{path}"

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        status = self.process.wait(LIMIT)
        self.reader.join(LIMIT)
        return status

    def log(self):
        return "".join(self.lines)


def curl(*arguments):
    """Runs curl; returns (status, headers as a dict of lower-case names, body bytes)."""
    with tempfile.TemporaryDirectory() as scratch:
        headers_file = os.path.join(scratch, "headers")
        body_file = os.path.join(scratch, "body")
        result = subprocess.run(["curl", "-sS", "--max-time", str(LIMIT), "-D", headers_file,
                                 "-o", body_file, *arguments], capture_output=True)
        if result.returncode != 0:
            return None, {}, result.stderr
        with open(headers_file, "rb") as file:
            head = file.read().decode("latin-1")
        body = b""
        if os.path.exists(body_file):  # curl writes no file for an empty body
            with open(body_file, "rb") as file:
                body = file.read()
    blocks = [b for b in head.split("\r\n\r\n") if b.strip()]
    lines = blocks[-1].split("\r\n")
    status = int(lines[0].split()[1])
    headers = {}
    for line in lines[1:]:
        name, _, value = line.partition(":")
        headers[name.strip().lower()] = value.strip()
    return status, headers, body


def rendered(arguments):
    """What biorhythm-render writes for the options, to a file or standard output."""
    result = subprocess.run([RENDER, *arguments], capture_output=True, check=True)
    return result.stdout


def render_options(today=TODAY):
    return ["--day", "7", "--month", "3", "--year", "1980", "--name", NAME, "--maiden",
            "Kov\u00e1\u010dov\u00e1", "--period-month", "12", "--period-year", "2026",
            "--today", today]


def raw_exchange(port, data, shut=True):
    """Sends `data` on a new connection and reads until the service closes it."""
    with socket.create_connection(("127.0.0.1", port), timeout=LIMIT) as conn:
        conn.sendall(data)
        if shut:
            conn.shutdown(socket.SHUT_WR)
        received = b""
        while True:
            try:
                chunk = conn.recv(65536)
            except ConnectionResetError:
                break
            if not chunk:
                break
            received += chunk
    return received


def responses(received):
    """The responses in `received`, in order, each (status, headers, body), framed by their
    Content-Length."""
    found = []
    while received:
        head, separator, rest = received.partition(b"\r\n\r\n")
        if not separator:
            break
        lines = head.decode("latin-1").split("\r\n")
        parts = lines[0].split(" ", 2)
        if len(parts) < 2 or not parts[0].startswith("HTTP/1."):
            break
        headers = {}
        for line in lines[1:]:
            name, _, value = line.partition(":")
            headers[name.strip().lower()] = value.strip()
        length = int(headers.get("content-length", "0"))
        found.append((int(parts[1]), headers, rest[:length]))
        received = rest[length:]
    return found


def statuses(received):
    return [status for status, _, _ in responses(received)]


def case_bytes():
    service = Service()
    try:
        for extension, format_name, content_type in [("png", "png", "image/png"),
                                                     ("jpg", "jpeg", "image/jpeg"),
                                                     ("pdf", "pdf", "application/pdf")]:
            expected = rendered(render_options() + ["-o", "-", "--format", format_name])
            status, headers, body = curl(service.url(f"/v1/chart.{extension}?{QUERY}&today={TODAY}"))
            check(status == 200, f"{extension}: status {status}")
            check(body == expected, f"{extension}: {len(body)} bytes, not the renderer's "
                                    f"{len(expected)}")
            check(headers.get("content-type") == content_type, f"{extension}: {headers}")
            check(headers.get("content-length") == str(len(expected)), f"{extension}: length")
            check(headers.get("cache-control") == "public, max-age=31536000, immutable",
                  f"{extension}: {headers.get('cache-control')}")
            check(headers.get("x-content-type-options") == "nosniff", "nosniff")
            check(headers.get("referrer-policy") == "no-referrer", "no-referrer")
            etag = headers.get("etag", "")
            check(re.fullmatch(r'"[0-9a-f]{32}"', etag) is not None, f"etag {etag}")
            status, again, body = curl("-H", f"If-None-Match: {etag}",
                                       service.url(f"/v1/chart.{extension}?{QUERY}&today={TODAY}"))
            check(status == 304 and body == b"" and again.get("etag") == etag,
                  f"{extension}: revalidation gave {status}")
            # curl -I writes the head where the body would go: it read none.
            status, head, _ = curl("-I", service.url(f"/v1/chart.{extension}?{QUERY}&today={TODAY}"))
            check(status == 200 and head.get("content-length") == str(len(expected)) and
                  head.get("etag") == etag, f"{extension}: HEAD")
        # Without `today`, the date of processing: cached until the next midnight.
        status, headers, _ = curl(service.url(f"/v1/chart.png?{QUERY}"))
        check(status == 200 and re.fullmatch(r"public, max-age=\d+",
                                             headers.get("cache-control", "")) is not None,
              f"no today: {headers.get('cache-control')}")
        # The JSON line, with a partner and so the compatibility.
        partner = ["--partner-day", "2", "--partner-month", "11", "--partner-year", "1979"]
        expected = rendered(render_options() + ["--json"] + partner)
        status, headers, body = curl(service.url(
            f"/v1/chart.json?{QUERY}&today={TODAY}&partner_day=2&partner_month=11&partner_year=1979"))
        check(status == 200 and body == expected, f"json: {status} {body[:200]!r} vs {expected[:200]!r}")
        check(b'"compatibility"' in body, "json: no compatibility")
        check(headers.get("content-type") == "application/json", "json content type")
        expected = rendered(["--day", "7", "--month", "3", "--year", "1980", "--from",
                             "2026-01-01", "--to", "2026-03-31", "--json"] + partner)
        status, headers, body = curl(service.url(
            "/v1/span.json?day=7&month=3&year=1980&from=2026-01-01&to=2026-03-31"
            "&partner_day=2&partner_month=11&partner_year=1979"))
        check(status == 200 and body == expected, f"span: {status} {body[:200]!r}")
        # The probes.
        status, headers, body = curl(service.url("/metrics"))
        check(status == 200 and headers.get("content-type", "").startswith(
            "text/plain; version=0.0.4"), f"metrics: {status} {headers}")
        text = body.decode()
        for name in ["biorhythm_requests_total", "biorhythm_request_duration_seconds",
                     "biorhythm_charts_drawn_total", "biorhythm_requests_in_flight",
                     "biorhythm_open_connections", "biorhythm_load_refusals_total"]:
            check(f"# HELP {name} " in text and f"# TYPE {name} " in text, f"metrics: {name}")
        check('biorhythm_requests_total{endpoint="chart.png",status="200"}' in text,
              "metrics: chart.png 200")
        status, _, body = curl(service.url("/version"))
        check(status == 200 and body.startswith(b"biorhythm-serve "), "version")
        status, _, _ = curl(service.url("/livez"))
        check(status == 200, "livez")
        status, _, _ = curl(service.url("/readyz"))
        check(status == 200, "readyz")
        status, headers, body = curl("-X", "POST", service.url("/v1/chart.png"))
        check(status == 405 and headers.get("allow") == "GET, HEAD", f"POST: {status} {headers}")
        status, _, body = curl(service.url("/v2/chart.png"))
        check(status == 404 and b'"error"' in body, f"unknown path: {status}")
    finally:
        check(service.stop() == 0, "exit status")
    log = service.log()
    for private in ["J\u00e1n", "J%C3%A1n", "1980", "name=", "partner_", "?"]:
        check(private not in log, f"the log holds {private!r}")
    check(re.search(r"^\S+Z GET /v1/chart\.png 200 \d+ [\d.]+ms$", log, re.MULTILINE) is not None,
          "the log has no line for a chart")


def case_refusals():
    service = Service()
    good = f"/v1/chart.png?{QUERY}"
    cases = [
        # (what, raw request, expected status)
        ("missing field", b"GET /v1/chart.png?day=7 HTTP/1.1\r\nHost: x\r\n\r\n", 400),
        ("unknown parameter", f"GET {good}&colour=red HTTP/1.1\r\nHost: x\r\n\r\n".encode(), 400),
        ("repeated parameter", f"GET {good}&day=8 HTTP/1.1\r\nHost: x\r\n\r\n".encode(), 400),
        ("NUL in a value", b"GET /v1/chart.png?name=a%00b HTTP/1.1\r\nHost: x\r\n\r\n", 400),
        ("invalid UTF-8", b"GET /v1/chart.json?day=1&month=1&year=1980&period_month=1"
                          b"&period_year=2026&name=%ff HTTP/1.1\r\nHost: x\r\n\r\n", 400),
        ("bad percent", b"GET /v1/chart.png?name=%zz HTTP/1.1\r\nHost: x\r\n\r\n", 400),
        ("birth month 13", f"GET {good.replace('month=3', 'month=13')} HTTP/1.1\r\n\r\n".encode(), 400),
        ("period 99 image", f"GET {good.replace('period_month=12', 'period_month=99')} "
                            "HTTP/1.1\r\n\r\n".encode(), 400),
        ("raw bytes in target", b"GET /v1/chart.png?name=\xff\xfe HTTP/1.1\r\n\r\n", 400),
        ("long request line", b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\n\r\n", 414),
        ("long headers", b"GET / HTTP/1.1\r\nX-Big: " + b"a" * 9000 + b"\r\n\r\n", 431),
        ("body", b"GET /livez HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 413),
        ("chunked body", b"GET /livez HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 413),
        ("CL and TE", b"GET /livez HTTP/1.1\r\nContent-Length: 5\r\n"
                      b"Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400),
        ("two CLs", b"GET /livez HTTP/1.1\r\nContent-Length: 0\r\nContent-Length: 5\r\n\r\n", 400),
        ("bad CL", b"GET /livez HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400),
        # A folded header line is joined into one value, as a server may do instead of refusing.
        ("obs-fold", b"GET /livez HTTP/1.1\r\nX: a\r\n b\r\n\r\n", 200),
        ("method DELETE", b"DELETE /v1/chart.png HTTP/1.1\r\n\r\n", 405),
        ("method garbage", b"G\x01T /livez HTTP/1.1\r\n\r\n", 400),
        ("HTTP/2 preface", b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", 400),
        ("absolute target", b"GET http://example.org/livez HTTP/1.1\r\n\r\n", 400),
        ("asterisk", b"OPTIONS * HTTP/1.1\r\n\r\n", 400),
        ("path traversal", b"GET /../etc/passwd HTTP/1.1\r\n\r\n", 404),
        ("encoded path", b"GET /v1/chart%2epng HTTP/1.1\r\n\r\n", 404),
        ("no version", b"GET /livez\r\n\r\n", 400),
        ("bare LF", b"GET /livez HTTP/1.1\nHost: x\n\n", 400),
        ("span bad date", b"GET /v1/span.json?day=1&month=1&year=1980&from=2026-02-30"
                          b"&to=2026-03-01 HTTP/1.1\r\n\r\n", 400),
        ("today bad", f"GET {good}&today=2026-1-1 HTTP/1.1\r\n\r\n".encode(), 400),
    ]
    try:
        for what, request, expected in cases:
            received = raw_exchange(service.port, request)
            got = statuses(received)
            check(got[:1] == [expected], f"{what}: {got}, not {expected}")
            check(500 not in got, f"{what}: a 500")
            if expected in (400, 413, 414, 431) and got:
                body = received.split(b"\r\n\r\n", 1)[-1]
                check(b'"error":' in body and b'"rule":' in body and b'"field":' in body,
                      f"{what}: body {body[:200]!r}")
        # The refusal names the parameter, in the command line's words.
        _, _, body = curl(service.url(good.replace("day=7", "day=x")))
        check(b'"field":"day"' in body and b"day wants 1 or 2 digits" in body, f"digits: {body!r}")
        _, _, body = curl(service.url(good + "&day=8"))
        check(b'"field":"day"' in body, f"repeated: {body!r}")
        _, _, body = curl(service.url(good + "&colour=red"))
        check(b'"field":"colour"' in body, f"unknown: {body!r}")
        status, _, _ = curl(service.url("/livez"))
        check(status == 200, "the service answers after the bad requests")
    finally:
        check(service.stop() == 0, "exit status")


def case_pipelining():
    service = Service()
    try:
        requests = (f"GET /v1/chart.json?{QUERY}&today={TODAY} HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /version HTTP/1.1\r\nHost: x\r\n\r\n"
                    f"GET /v1/chart.png?{QUERY}&today={TODAY} HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /nothing HTTP/1.1\r\nHost: x\r\n\r\n"
                    "GET /livez HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n").encode()
        received = raw_exchange(service.port, requests, shut=False)
        check(statuses(received) == [200, 200, 200, 404, 200], f"pipelined: {statuses(received)}")
        answers = responses(received)
        check(len(answers) == 5 and answers[0][1].get("content-type") == "application/json" and
              answers[1][2].startswith(b"biorhythm-serve ") and answers[2][2][:4] == b"\x89PNG" and
              answers[4][2] == b"alive\n", "pipelined answers out of order")
    finally:
        check(service.stop() == 0, "exit status")


def case_slow_clients():
    service = Service()
    idle = []
    try:
        # Half-open heads that never end, and one that trickles a byte at a time.
        for _ in range(200):
            conn = socket.create_connection(("127.0.0.1", service.port))
            conn.sendall(b"GET /livez HTTP/1.1\r\nHost: x\r\n")
            idle.append(conn)
        trickler = socket.create_connection(("127.0.0.1", service.port), timeout=LIMIT)
        stop = threading.Event()

        def trickle():
            for byte in b"GET /livez HTTP/1.1\r\nX-Slow: " + b"a" * 10000:
                if stop.wait(0.5):
                    return
                try:
                    trickler.send(bytes([byte]))
                except OSError:
                    return

        thread = threading.Thread(target=trickle, daemon=True)
        thread.start()
        for _ in range(20):
            status, _, body = curl(service.url(f"/v1/chart.png?{QUERY}&today={TODAY}"))
            check(status == 200 and body[:4] == b"\x89PNG", f"normal client beside slow ones: {status}")
        # The trickler is answered 408 and closed once the head's deadline passes.
        received = b""
        while True:
            try:
                chunk = trickler.recv(4096)
            except (ConnectionResetError, socket.timeout):
                break
            if not chunk:
                break
            received += chunk
        stop.set()
        check(statuses(received) == [408], f"trickling client: {received[:100]!r}")
        # So are the half-open ones.
        first = idle[0]
        first.settimeout(LIMIT)
        received = b""
        while True:
            chunk = first.recv(4096)
            if not chunk:
                break
            received += chunk
        check(statuses(received) == [408], f"half-open client: {received[:100]!r}")
    finally:
        for conn in idle:
            conn.close()
        check(service.stop() == 0, "exit status")


def read_answer(conn):
    """One response from `conn`, framed by its Content-Length."""
    received = b""
    while True:
        found = responses(received)
        if found and len(received) >= received.index(b"\r\n\r\n") + 4 + len(found[0][2]):
            return received
        chunk = conn.recv(65536)
        if not chunk:
            return received
        received += chunk


def wait_for_line(service, pattern):
    """Waits until the service's log has a line matching `pattern`."""
    deadline = time.monotonic() + LIMIT
    while time.monotonic() < deadline:
        if any(re.search(pattern, line) for line in list(service.lines)):
            return True
        time.sleep(0.05)
    return False


def case_keepalive_limits():
    service = Service()
    try:
        # A kept-alive connection answers its next request, and is closed once it idles past
        # the timeout.
        with socket.create_connection(("127.0.0.1", service.port), timeout=LIMIT) as conn:
            answers = []
            for _ in range(2):
                conn.sendall(b"GET /livez HTTP/1.1\r\nHost: x\r\n\r\n")
                answers += statuses(read_answer(conn))
            check(answers == [200, 200], f"kept alive: {answers}")
            rest = b""
            while True:
                chunk = conn.recv(4096)
                if not chunk:
                    break
                rest += chunk
            check(rest == b"", f"an idle connection was sent {rest[:80]!r}")
        # A client that stops reading is cut off once an answer's write waits past its
        # deadline (its log line gives no bytes sent), while the service serves others.
        count = 300
        request = (f"GET /v1/chart.png?{QUERY}&today={TODAY} HTTP/1.1\r\nHost: x\r\n\r\n"
                   .encode())
        with socket.socket() as slow:
            slow.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
            slow.settimeout(LIMIT)
            slow.connect(("127.0.0.1", service.port))
            slow.sendall(request * count)
            check(wait_for_line(service, r" /v1/chart\.png 200 0 "),
                  "no write was abandoned: " + service.log()[-400:])
            status, _, _ = curl(service.url("/livez"))
            check(status == 200, f"a client beside the one that does not read: {status}")
            received = b""
            while True:
                try:
                    chunk = slow.recv(65536)
                except ConnectionResetError:
                    break
                if not chunk:
                    break
                received += chunk
            got = len(responses(received))
            check(got < count, f"a client that did not read was sent all {got} answers")
    finally:
        check(service.stop() == 0, "exit status")


def case_drain():
    service = Service("--drain-delay", "2")
    stop_sending = threading.Event()
    results = []
    lock = threading.Lock()

    ends = []

    def client(persistent=False):
        # A kept-alive connection, as a load balancer's; it stops starting requests once the
        # endpoint is out of service, as the balancer does. A persistent one goes on until the
        # service closes the connection.
        conn = socket.create_connection(("127.0.0.1", service.port), timeout=LIMIT)
        reader = conn.makefile("rb")
        count = 0
        while persistent or not stop_sending.is_set():
            count += 1
            query = QUERY.replace("name=J%C3%A1n+Nov%C3%A1k", f"name=n{count}")
            conn.sendall(f"GET /v1/chart.png?{query} HTTP/1.1\r\nHost: x\r\n\r\n".encode())
            try:
                line = reader.readline()
            except ConnectionResetError:
                line = None
            if not line:
                # Closed while idle: the request crossed the close and was never read, which a
                # client retries; anything after a response began would be a cut.
                with lock:
                    ends.append("closed idle")
                break
            status = int(line.split()[1]) if line.startswith(b"HTTP/1.1 ") else 0
            length = 0
            close = False
            while True:
                header = reader.readline()
                if header in (b"\r\n", b""):
                    break
                name, _, value = header.decode("latin-1").partition(":")
                if name.lower() == "content-length":
                    length = int(value)
                if name.lower() == "connection" and value.strip().lower() == "close":
                    close = True
            body = reader.read(length)
            with lock:
                results.append((status, len(body) == length))
            if close or status == 0:
                with lock:
                    ends.append("close" if close else "garbage")
                break
        conn.close()

    threads = [threading.Thread(target=client) for _ in range(12)]
    threads += [threading.Thread(target=client, args=(True,)) for _ in range(4)]
    for thread in threads:
        thread.start()
    # Some answers first, then the signal.
    while True:
        with lock:
            if len(results) >= 200:
                break
    service.process.send_signal(signal.SIGTERM)
    # /readyz turns 503 while the charts are still served.
    while True:
        status, _, _ = curl(service.url("/readyz"))
        if status == 503:
            break
    stop_sending.set()
    for thread in threads:
        thread.join(LIMIT)
    status = service.process.wait(LIMIT)
    service.reader.join(LIMIT)
    check(status == 0, f"exit status {status}")
    bad = [r for r in results if r != (200, True) and r[0] != 503]
    check(not bad, f"{len(bad)} of {len(results)} requests cut or failed: {bad[:5]}")
    # A 503 is the drawers' queue full on a busy machine, which a balancer retries elsewhere.
    check(sum(r == (200, True) for r in results) >= 200, "fewer charts than before the signal")
    check("garbage" not in ends, f"a response that was no HTTP: {ends}")
    check(ends.count("close") >= 1, f"no connection was told it closes after its answer: {ends}")
    check("biorhythm-serve: stopped" in service.log(), "no end of the drain in the log")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def case_socket_activation():
    # Another test may take the free port first: then systemd-socket-activate ends at once, and
    # another port is tried.
    for _ in range(10):
        port = free_port()
        process = subprocess.Popen(["systemd-socket-activate", "-l", f"127.0.0.1:{port}", SERVE,
                                    "--drain-delay", "0"], stderr=subprocess.PIPE)
        first = process.stderr.readline().decode()
        if f"Listening on 127.0.0.1:{port}" in first:
            break
        process.wait(LIMIT)
    else:
        raise SystemExit("systemd-socket-activate found no free port")
    try:
        # The socket listens from the start; the request waits in its queue for the service.
        status, _, body = curl(f"http://127.0.0.1:{port}/v1/chart.png?{QUERY}&today={TODAY}")
        check(status == 200 and body[:4] == b"\x89PNG", f"through the passed socket: {status}")
    finally:
        process.send_signal(signal.SIGTERM)
        code = process.wait(LIMIT)
    log = process.stderr.read().decode()
    check(code == 0, f"exit status {code}: {log}")
    check(f"listening on 127.0.0.1:{port}" in log, f"the passed socket was not used: {log}")


def case_ready():
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "notify")
        notify = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        notify.bind(path)
        notify.settimeout(LIMIT)
        env = dict(os.environ, NOTIFY_SOCKET=path)
        service = Service("--drain-delay", "0", env=env)
        try:
            message = notify.recv(4096)
            check(message == b"READY=1", f"notification {message!r}")
            status, _, _ = curl(service.url("/readyz"))
            check(status == 200, "readyz after READY=1")
        finally:
            service.process.send_signal(signal.SIGTERM)
            message = notify.recv(4096)
            check(message == b"STOPPING=1", f"notification {message!r}")
            check(service.process.wait(LIMIT) == 0, "exit status")
        notify.close()


def main():
    global SERVE, RENDER
    case, SERVE, RENDER = sys.argv[1:4]
    globals()["case_" + case]()
    if FAILURES:
        print(f"{len(FAILURES)} failures", file=sys.stderr)
        sys.exit(1)


if __name__ == "__main__":
    main()
