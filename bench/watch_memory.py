#!/usr/bin/env python3
"""Resident memory of kestrova-watch over a stretch of real rounds against
the demo server (the program's server stand-in): the announcement feed pass
every minute in the evening, the column-change checks, the court rounds and
the watchlist rounds when their hours come. Samples VmRSS once a minute.

usage: bench/watch_memory.py [MINUTES] [path/to/kestrova-watch]
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from process_life import free_port, resident_of

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
minutes = int(sys.argv[1]) if len(sys.argv) > 1 else 60
binary = sys.argv[2] if len(sys.argv) > 2 else os.path.join(ROOT, "build/release/src/kestrova-watch")


port = free_port()
demo = subprocess.Popen([os.path.join(ROOT, "scripts/demo-server"), str(port)],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
run_dir = tempfile.mkdtemp(prefix="kestrova-watch-mem-")
try:
    time.sleep(0.5)
    os.makedirs(os.path.join(run_dir, "data"))
    with open(os.path.join(run_dir, "endpoints.ini"), "w") as f:
        f.write("[endpoints]\nserver_address=127.0.0.1\napi_port=%d\ndisplay_port=%d\n" % (port, port))
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "QT_QPA_PLATFORM")}
    env["KESTROVA_SHARED_DIR"] = os.path.join(run_dir, "shared")  # not the user's own desktop's
    watcher = subprocess.Popen([binary, "--run-dir", run_dir], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    samples = []
    for minute in range(minutes + 1):
        if watcher.poll() is not None:
            raise SystemExit("the watcher ended early with %s" % watcher.returncode)
        samples.append(resident_of(watcher.pid))
        print("minute %3d: %.1f MB" % (minute, samples[-1]), flush=True)
        if minute < minutes:
            time.sleep(60)
    watcher.send_signal(signal.SIGTERM)
    watcher.wait(timeout=10)
    print("resident: %.1f MB after the first minute, %.1f MB at the end, %.1f MB at most"
          % (samples[1] if len(samples) > 1 else samples[0], samples[-1], max(samples)))
finally:
    demo.terminate()
    shutil.rmtree(run_dir, ignore_errors=True)
