#!/usr/bin/env python3
"""The memory an idle connection costs biorhythm-serve: its resident set before and after
opening N connections that send nothing, then after each sends half a request head.

Usage: serve_idle_memory.py BIORHYTHM_SERVE [N]
"""
import re
import signal
import socket
import subprocess
import sys
import time


def main():
    program = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    server = subprocess.Popen([program, "--listen", "127.0.0.1:0", "--drain-delay", "0",
                               "--jobs", "2"], stderr=subprocess.PIPE, text=True)
    port = None
    for line in server.stderr:
        found = re.search(r"listening on .*:(\d+)$", line.strip())
        if found:
            port = int(found.group(1))
            break

    def resident():
        with open(f"/proc/{server.pid}/status") as status:
            return next(int(l.split()[1]) for l in status if l.startswith("VmRSS"))

    def settled():
        # The service takes the connections on its own threads: wait until the figure stops moving.
        last, now = -1, resident()
        while now != last:
            time.sleep(0.5)
            last, now = now, resident()
        return now

    base = settled()
    connections = [socket.create_connection(("127.0.0.1", port)) for _ in range(count)]
    idle = settled()
    for connection in connections:
        connection.sendall(b"GET /livez HTTP/1.1\r\nHost: x\r\nX-Half: " + b"a" * 100)
    half = settled()
    print(f"RESULT base_kib={base} idle_bytes={(idle - base) * 1024 // count} "
          f"half_head_bytes={(half - base) * 1024 // count} connections={count}")
    for connection in connections:
        connection.close()
    server.send_signal(signal.SIGTERM)
    server.wait(60)


if __name__ == "__main__":
    main()
