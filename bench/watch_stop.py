#!/usr/bin/env python3
"""How long kestrova-watch takes to end on SIGTERM while a request hangs,
without a display. Four cases: a server named in endpoints.ini whose full
list never answers; the list answered and the feed pass and court round
hanging; the data service inside the watcher with East Money never answering
(or answering the ST board only); the built-in hosts with name lookups that
take 10 s (a resolver that does not answer, made with a preloaded
getaddrinfo). Median and worst of N runs.

usage: bench/watch_stop.py [path/to/kestrova-watch] [--runs N]
"""
import os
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

SLOW_RESOLVER = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <string.h>
#include <unistd.h>
int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** res) {
  static int (*real)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
  if (!real) real = dlsym(RTLD_NEXT, "getaddrinfo");
  if (node && strcmp(node, "127.0.0.1") != 0 && strcmp(node, "localhost") != 0) {
    sleep(10);
    return EAI_AGAIN;
  }
  return real(node, service, hints, res);
}
"""


class StallingPeer:
    """Accepts connections and never answers them, except the paths it is
    given answers for."""

    def __init__(self, answers=None):
        self.answers = answers or {}
        self.server = socket.socket()
        self.server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(64)
        self.server.settimeout(0.05)
        self.port = self.server.getsockname()[1]
        self.hanging = 0
        self.held = []
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        while not self.stop.is_set():
            try:
                conn, _ = self.server.accept()
                self.held.append(conn)
                threading.Thread(target=self.answer, args=(conn,), daemon=True).start()
            except socket.timeout:
                pass

    def answer(self, conn):
        try:
            request = conn.recv(65536)
        except OSError:
            return
        line = request.split(b"\r\n", 1)[0]
        for path, body in self.answers.items():
            if path in line:
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: %d\r\n"
                             b"Connection: close\r\n\r\n" % len(body) + body)
                return
        self.hanging += 1

    def close(self):
        self.stop.set()
        self.thread.join()
        for conn in self.held:
            conn.close()
        self.server.close()


def fixture(name):
    with open(os.path.join(ROOT, "tests/fixtures", name), "rb") as f:
        return f.read()


def endpoints_text(port, embedded):
    base = "http://127.0.0.1:%d" % port
    if not embedded:
        return "[endpoints]\nserver_address=127.0.0.1\napi_port=%d\ndisplay_port=%d\ncourt_base=%s\n" % (
            port, port, base)
    # No server named: the service starts inside, and every public host it
    # asks is the peer.
    keys = ["announcement_list_base", "announcement_text_base", "news_list_base", "datacenter_base",
            "datacenter_web_base", "company_info_base", "quote_base", "history_base", "feishu_base", "court_base"]
    return "[endpoints]\n" + "".join("%s=%s\n" % (key, base) for key in keys)


def one_run(binary, case, resolver):
    answers = {}
    if case in ("rounds", "board"):
        answers[b"/api/stlist.php"] = fixture("st_full_list.json")
    if case == "board":
        answers[b"/api/qt/clist/get"] = fixture("eastmoney/quote_clist_st_board.json")
    peer = StallingPeer(answers)
    run_dir = tempfile.mkdtemp(prefix="kestrova-watch-stop-")
    try:
        if case != "resolver":
            with open(os.path.join(run_dir, "endpoints.ini"), "w") as f:
                f.write(endpoints_text(peer.port, case in ("embedded", "board")))
        config = "[单选框]\r\n单选框_线路一=真\r\n"
        if case == "rounds":
            # The court monitor on, with one company to search for.
            config += "[选择框]\r\n选择框_重整_自动开启=真\r\n"
            os.makedirs(os.path.join(run_dir, "Data"))
            with open(os.path.join(run_dir, "Data", "pccz.pr"), "wb") as f:
                f.write("老一股份有限公司".encode("gbk"))
        with open(os.path.join(run_dir, "config.ini"), "wb") as f:
            f.write(config.encode("gbk"))
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        env["KESTROVA_SHARED_DIR"] = os.path.join(run_dir, "shared")  # not the user's own desktop's
        if case == "resolver":
            env["LD_PRELOAD"] = resolver
        # 16:00 on a Monday: the feed pass and the court round run.
        proc = subprocess.Popen([binary, "--run-dir", run_dir, "--clock", "2026-12-14 16:00:00"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started = time.monotonic()
        if case != "resolver":
            while peer.hanging == 0:
                if proc.poll() is not None or time.monotonic() - started > 30:
                    raise RuntimeError("no request reached the peer")
                time.sleep(0.01)
        time.sleep(0.5 if case != "resolver" else 1.0)  # the request (or the lookup) is well under way
        stopping = time.monotonic()
        proc.send_signal(signal.SIGTERM)
        proc.wait(timeout=60)
        return (time.monotonic() - stopping) * 1000, proc.returncode
    finally:
        peer.close()
        shutil.rmtree(run_dir, ignore_errors=True)


def main():
    args = sys.argv[1:]
    runs = 5
    if "--runs" in args:
        i = args.index("--runs")
        runs = int(args[i + 1])
        del args[i:i + 2]
    binary = os.path.abspath(args[0] if args else os.path.join(ROOT, "build/release/src/kestrova-watch"))
    work = tempfile.mkdtemp(prefix="kestrova-watch-stop-shim-")
    try:
        source = os.path.join(work, "slow_resolver.c")
        with open(source, "w") as f:
            f.write(SLOW_RESOLVER)
        resolver = os.path.join(work, "slow_resolver.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", resolver, source, "-ldl"], check=True)
        for case, label in (("list", "server named, full list hanging"),
                            ("rounds", "list answered, feed pass and court round hanging"),
                            ("embedded", "data service inside, East Money hanging"),
                            ("board", "data service inside, ST board answered, the rest hanging"),
                            ("resolver", "built-in hosts, name lookups taking 10 s")):
            results = [one_run(binary, case, resolver) for _ in range(runs)]
            times = [t for t, _ in results]
            codes = sorted({c for _, c in results})
            print("SIGTERM to exit, %s: median %.0f ms, worst %.0f ms (runs: %s; exit codes %s)"
                  % (label, statistics.median(times), max(times), ", ".join("%.0f" % t for t in times), codes))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
