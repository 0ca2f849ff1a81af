#!/usr/bin/env python3
"""How long kestrova-dataservice takes to end on SIGTERM while 200 connections
send their request headers a byte a second (median of 5 runs).

usage: bench/service_stop.py [path/to/kestrova-dataservice]
"""
import os
import re
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time

BINARY = sys.argv[1] if len(sys.argv) > 1 else "build/release/src/kestrova-dataservice"
HEADER = b"GET /api/stlist.php HTTP/1.1\r\nHost: x\r\nX-Padding: aaaaaaaaaaaaaaaa\r\n"


def one_run():
    with tempfile.TemporaryDirectory() as folder:
        endpoints = os.path.join(folder, "endpoints.ini")
        with open(endpoints, "w") as f:
            # A quote host nobody answers on: the service must not wait for it.
            f.write("[endpoints]\nquote_base=http://127.0.0.1:9\n")
        service = subprocess.Popen([BINARY, "--listen", "127.0.0.1:0", "--data", os.path.join(folder, "data"),
                                    "--endpoints", endpoints], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   text=True)
        port = None
        for line in service.stdout:
            found = re.search(r"listening on http://127\.0\.0\.1:(\d+)", line)
            if found:
                port = int(found.group(1))
                break
        slow = []
        for _ in range(200):
            s = socket.create_connection(("127.0.0.1", port))
            slow.append(s)
        for i in range(3):  # three seconds of one byte a second each
            for s in slow:
                try:
                    s.send(HEADER[i:i + 1])
                except OSError:
                    pass
            time.sleep(1)
        start = time.monotonic()
        service.send_signal(signal.SIGTERM)
        service.wait()
        took = (time.monotonic() - start) * 1000
        for s in slow:
            s.close()
        return took


runs = [one_run() for _ in range(5)]
print("SIGTERM to exit with 200 slow connections open: median %.1f ms (runs: %s)"
      % (statistics.median(runs), ", ".join("%.1f" % r for r in runs)))
