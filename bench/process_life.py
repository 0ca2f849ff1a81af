#!/usr/bin/env python3
"""Whole-process figures: process start to main window shown, and window
closed (SIGTERM, which closes the window like its close button) to process
gone, once with the first list fetch answered and once with it stalled on a
peer that accepts and never answers. Medians of N runs, under Xvfb.

usage: bench/process_life.py [BINARY] [--runs N]
"""
import os
import select
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def stalling_server(port, stop):
    """Accepts connections and never answers them."""
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(16)
    server.settimeout(0.2)
    held = []
    while not stop.is_set():
        try:
            conn, _ = server.accept()
            held.append(conn)
        except socket.timeout:
            pass
    for conn in held:
        conn.close()
    server.close()


def window_shown(display):
    out = subprocess.run(["xwininfo", "-root", "-tree"], env={**os.environ, "DISPLAY": display},
                         capture_output=True, text=True).stdout
    return "KestrovaV4.1" in out


def root_events(display):
    """xev on the root window: a line for every top-level window that maps.
    Returns once xev listens."""
    events = subprocess.Popen(["xev", "-root", "-event", "substructure"],
                              env={**os.environ, "DISPLAY": display},
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    # xev prints nothing until an event comes; a window of our own proves it listens.
    probe = subprocess.Popen(["xmessage", "-name", "listening", "x"], env={**os.environ, "DISPLAY": display},
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = b""
    deadline = time.monotonic() + 10
    while b"MapNotify" not in seen and time.monotonic() < deadline:
        if select.select([events.stdout], [], [], 0.05)[0]:
            seen += os.read(events.stdout.fileno(), 65536)
    probe.kill()
    probe.wait()
    return events


def wait_until_shown(display, proc, events, started):
    """The tree is read when a window maps (and every 50 ms in case an event
    is missed), not by starting a process every few milliseconds: on this
    two-core machine such polling took a core from the program being timed."""
    while True:
        readable = select.select([events.stdout], [], [], 0.05)[0]
        if readable:
            os.read(events.stdout.fileno(), 65536)
        if window_shown(display):
            return time.monotonic() - started
        if proc.poll() is not None or time.monotonic() - started > 30:
            raise RuntimeError("the window did not show")


def prepare_run_dir(port):
    run_dir = tempfile.mkdtemp(prefix="kestrova-bench-")
    os.makedirs(os.path.join(run_dir, "data"))
    with open(os.path.join(run_dir, "endpoints.ini"), "w") as f:
        f.write("[endpoints]\nserver_address=127.0.0.1\napi_port=%d\n" % port)
    with open(os.path.join(run_dir, "config.ini"), "wb") as f:
        f.write("[单选框]\r\n单选框_线路一=真\r\n".encode("gbk"))
    return run_dir


def resident_of(pid):
    """Resident memory of a process in MB (VmRSS)."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return float("nan")


def one_run(binary, display, run_dir):
    env = {**os.environ, "DISPLAY": display, "HOME": run_dir}
    env.pop("QT_QPA_PLATFORM", None)
    events = root_events(display)
    started = time.monotonic()
    proc = subprocess.Popen([binary, "--run-dir", run_dir], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown = wait_until_shown(display, proc, events, started)
    finally:
        events.kill()
        events.wait()
    time.sleep(1.5)  # the first fetch is under way (or stalled) now
    resident_mb = resident_of(proc.pid)
    closing = time.monotonic()
    proc.send_signal(signal.SIGTERM)
    proc.wait(timeout=30)
    gone = time.monotonic() - closing
    return shown, gone, resident_mb


def runs_against(binary, display, port, runs):
    """The first start writes the empty database and waits 2 s as it must;
    it is reported apart. The later starts are the everyday ones."""
    run_dir = prepare_run_dir(port)
    try:
        first = one_run(binary, display, run_dir)
        return first, [one_run(binary, display, run_dir) for _ in range(runs)]
    finally:
        shutil.rmtree(run_dir, ignore_errors=True)


def main():
    args = sys.argv[1:]
    runs = 5
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    binary = os.path.abspath(args[0] if args else os.path.join(ROOT, "build/release/src/kestrova"))
    display = ":%d" % (90 + os.getpid() % 100)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        for _ in range(200):
            if subprocess.run(["xwininfo", "-root"], env={**os.environ, "DISPLAY": display},
                              capture_output=True).returncode == 0:
                break
            time.sleep(0.05)
        # Answered: the demo stand-in serves forty stocks.
        port = free_port()
        demo = subprocess.Popen([os.path.join(ROOT, "scripts/demo-server"), str(port)],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        first, answered = runs_against(binary, display, port, runs)
        demo.terminate()
        # Stalled: the fetch hangs on a peer that never answers.
        port = free_port()
        stop = threading.Event()
        threading.Thread(target=stalling_server, args=(port, stop), daemon=True).start()
        time.sleep(0.2)
        _, stalled = runs_against(binary, display, port, runs)
        stop.set()
    finally:
        xvfb.terminate()
    ms = lambda values: "%.0f ms" % (1000 * statistics.median(values))
    print("runs: %d each" % runs)
    print("first start to window shown (writes the database, then waits 2 s): %.0f ms" % (1000 * first[0]))
    print("start to window shown (fetch answered): median %s" % ms([s for s, _, _ in answered]))
    print("closed to process gone (fetch answered): median %s" % ms([g for _, g, _ in answered]))
    print("start to window shown (fetch stalled):  median %s" % ms([s for s, _, _ in stalled]))
    print("closed to process gone (fetch stalled):  median %s, worst %s" %
          (ms([g for _, g, _ in stalled]), ms([max(g for _, g, _ in stalled)])))
    mb = lambda values: "%.1f MB" % statistics.median(values)
    print("resident 1.5 s after shown, idle with no list (fetch stalled): median %s" % mb([r for _, _, r in stalled]))
    print("resident 1.5 s after shown, forty stocks listed: median %s" % mb([r for _, _, r in answered]))


if __name__ == "__main__":
    main()
