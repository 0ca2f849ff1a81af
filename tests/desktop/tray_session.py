#!/usr/bin/env python3
"""The program on a desktop with a tray, as a user meets it: its own Xvfb, a
real tray host (trayer), and the program against a loopback stand-in for its
server (every outside host is pointed there too) whose announcement feed
brings one alert-worthy announcement after start. Checks that the icon docks
in the tray, that the alert shows exactly one desktop note, also through the
next feed pass, and that 退出 in the icon's menu, chosen as a user does, ends
the program with exit code 0 within 1 s.

No notification service is on the session here, so Qt shows the note as its
own balloon: a tooltip-type window of the program.

usage: tests/desktop/tray_session.py path/to/kestrova
Needs Xvfb, trayer, xdotool and xprop/xwininfo (scripts/deps installs them).
"""
import ctypes
import ctypes.util
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FULL_LIST = os.path.join(ROOT, "tests", "fixtures", "st_full_list.json")

# A Monday at 16:00 in the market: the feed pass runs on every 30 s tick.
CLOCK = "2026-12-14 16:00:00"
STOCK_CODE, STOCK_NAME = "600001", "ST老一"
ALERT_TITLE = "关于重大资产出售的公告"  # alert-worthy by its title
QUIT_BOUND_S = 1.0
TOOLTIP = "_NET_WM_WINDOW_TYPE_TOOLTIP"


class StepFailed(Exception):
    def __init__(self, step, message):
        super().__init__("%s: %s" % (step, message))


def poll(step, what, deadline_s, check, interval_s=0.05, alive=None):
    """check() until it answers something true, within a deadline."""
    deadline = time.monotonic() + deadline_s
    while True:
        answer = check()
        if answer:
            return answer
        if alive is not None and not alive():
            raise StepFailed(step, "the process ended while waiting for " + what)
        if time.monotonic() > deadline:
            raise StepFailed(step, "%s not seen within %.0f s" % (what, deadline_s))
        time.sleep(interval_s)


class Desktop:
    """One X display and the command-line tools that look at it."""

    def __init__(self, display):
        self.display = display
        self.env = {**os.environ, "DISPLAY": display}

    def run(self, *command):
        return subprocess.run(list(command), env=self.env, capture_output=True, text=True, timeout=10)

    def tray_selection_owned(self):
        """Whether a tray host owns the screen's tray selection: what the
        program asks once at start before it offers an icon. No command-line
        tool reads a selection's owner, so libX11 is asked directly."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XGetSelectionOwner.restype = ctypes.c_ulong
        x11.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            return False
        try:
            return x11.XGetSelectionOwner(connection, x11.XInternAtom(connection, b"_NET_SYSTEM_TRAY_S0", 0)) != 0
        finally:
            x11.XCloseDisplay(connection)

    def visible_windows_of(self, pid):
        """Every mapped window, at any depth, that names the process as its owner."""
        return [int(w) for w in self.run("xdotool", "search", "--onlyvisible", "--pid", str(pid)).stdout.split()]

    def window_type(self, window):
        """The first of the types a window names: its own kind."""
        out = self.run("xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE").stdout
        return out.split("=", 1)[1].split(",")[0].strip() if "=" in out else ""

    def parent_of(self, window):
        for line in self.run("xwininfo", "-children", "-id", str(window)).stdout.splitlines():
            if line.strip().startswith("Parent window id:"):
                return int(line.split(":", 1)[1].split()[0], 16)
        return None

    def root(self):
        for line in self.run("xwininfo", "-root").stdout.splitlines():
            if "Window id:" in line:
                return int(line.split("Window id:", 1)[1].split()[0], 16)
        return None


class FakeServer:
    """The program's server on a loopback port. The feed lists nothing when
    the program takes in what is there at start, and one new alert-worthy
    announcement on every pass after; its interpretation is ready."""

    def __init__(self):
        fake = self
        self.lock = threading.Lock()
        self.feed_requests = 0
        self.requests = []

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_GET(self):
                fake.answer(self)

            def do_POST(self):
                fake.answer(self)

            def log_message(self, *args):
                pass

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def feed_answers(self):
        with self.lock:
            return self.feed_requests

    def feed(self):
        with self.lock:
            self.feed_requests += 1
            seeding = self.feed_requests == 1
        items = [] if seeding else [{"stname": STOCK_NAME, "leixing": "重大事项", "title": ALERT_TITLE,
                                     "sid": STOCK_CODE, "ann_code": "AN202612141600001",
                                     "data_time": "2026-12-14 15:31:02"}]
        return json.dumps({"totle": str(len(items)), "data": items}).encode()

    def answer(self, handler):
        path = handler.path.split("?")[0]
        length = int(handler.headers.get("Content-Length") or 0)
        if length:
            handler.rfile.read(length)
        with self.lock:
            self.requests.append(handler.command + " " + handler.path)
        status, kind = 200, "application/json"
        if path == "/api/stlist.php":
            with open(FULL_LIST, "rb") as f:
                body = f.read()
        elif path == "/api/stann.php":
            body = self.feed()
        elif path == "/display_im.php":
            body, kind = "公司拟出售子公司全部股权，交易完成后将改善现金流。".encode(), "text/plain; charset=utf-8"
        else:
            # Nothing else is needed for this check, East Money's hosts
            # included: an answer they never give keeps it so.
            status, body, kind = 404, b"not here", "text/plain"
        handler.send_response(status)
        handler.send_header("Content-Type", kind)
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


OUTSIDE_HOSTS = ["public_data_base", "announcement_list_base", "announcement_text_base", "news_list_base",
                 "datacenter_base", "datacenter_web_base", "company_info_base", "quote_base", "history_base",
                 "kline_picture_base", "pdf_base", "finance_news_base", "feishu_base", "lark_base", "court_base",
                 "disclosure_search_base", "mobile_f10_base", "risk_page_base", "data_notices_base",
                 "quote_page_base", "f10_page_base", "quote_web_base", "data_web_base", "results_report_base",
                 "forum_base", "ask_secretary_base", "auction_search_base", "auction_search2_base",
                 "news_search_base", "news_search2_base", "concept_board_base"]


def prepare_run_dir(run_dir, port):
    base = "http://127.0.0.1:%d" % port
    with open(os.path.join(run_dir, "endpoints.ini"), "w") as f:
        f.write("[endpoints]\nserver_address=127.0.0.1\napi_port=%d\ndisplay_port=%d\n" % (port, port))
        f.write("update_manifest_url=%s/manifest.json\n" % base)
        f.write("".join("%s=%s\n" % (key, base) for key in OUTSIDE_HOSTS))
    # Sounded alerts are the ones that show a note.
    with open(os.path.join(run_dir, "config.ini"), "wb") as f:
        f.write("[单选框]\r\n单选框_线路一=真\r\n[选择框]\r\n选择框_声音提醒=真\r\n".encode("gbk"))
    os.makedirs(os.path.join(run_dir, "data"))
    os.makedirs(os.path.join(run_dir, "home"))
    os.makedirs(os.path.join(run_dir, "runtime"), mode=0o700)


LIBC = ctypes.CDLL(None)  # loaded before any thread starts: children only call into it


def end_with_parent():
    """Runs in each child: it is killed if this script dies unasked (a
    test runner's kill), so no Xvfb or tray host outlives the check."""
    LIBC.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


class Session:
    """Every process the check starts, ended whatever happens."""

    def __init__(self):
        self.processes = []
        self.server = None
        self.run_dir = tempfile.mkdtemp(prefix="kestrova-tray-")

    def start(self, command, **kwargs):
        kwargs.setdefault("stdout", subprocess.DEVNULL)
        kwargs.setdefault("stderr", subprocess.DEVNULL)
        process = subprocess.Popen(command, preexec_fn=end_with_parent, **kwargs)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        if self.server is not None:
            self.server.close()
        shutil.rmtree(self.run_dir, ignore_errors=True)


def start_display(session):
    """Xvfb takes a free display number itself and writes it to us
    (-displayfd): checks running side by side never meet on one display."""
    read_end, write_end = os.pipe()
    session.start(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                  pass_fds=(write_end,))
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb", buffering=0) as pipe:
        while not number.endswith(b"\n"):
            chunk = pipe.read(16)  # Xvfb writes it once it listens, or ends
            if not chunk:
                raise StepFailed("display", "Xvfb ended before it named its display")
            number += chunk
    return Desktop(":" + number.decode().strip())


def report_what_happened(session):
    """What the program wrote and what it asked, to see why a step failed."""
    log_dir = os.path.join(session.run_dir, "log")
    logs = sorted(os.path.join(log_dir, name) for name in os.listdir(log_dir)) if os.path.isdir(log_dir) else []
    for path in [os.path.join(session.run_dir, "program.out")] + logs:
        if os.path.exists(path):
            with open(path, errors="replace") as f:
                sys.stderr.write("--- %s\n%s\n" % (os.path.basename(path), f.read()[-3000:]))
    if session.server is not None:
        sys.stderr.write("--- requests\n%s\n" % "\n".join(session.server.requests[-40:]))


def check(binary, session):
    missing = [tool for tool in ("Xvfb", "trayer", "xdotool", "xprop", "xwininfo") if shutil.which(tool) is None]
    if missing:
        raise StepFailed("tools", "not installed: %s (scripts/deps installs them)" % ", ".join(missing))
    desktop = start_display(session)
    print("display %s" % desktop.display)

    tray = session.start(["trayer", "--edge", "top", "--align", "right", "--widthtype", "request",
                          "--height", "32"], env=desktop.env)
    poll("tray host", "the tray selection owned by trayer", 20, desktop.tray_selection_owned,
         alive=lambda: tray.poll() is None)
    # The pointer rests in a corner no window covers: no tooltip shows by
    # itself to be taken for a note.
    desktop.run("xdotool", "mousemove", "0", "799")

    session.server = FakeServer()
    prepare_run_dir(session.run_dir, session.server.port)
    env = {key: value for key, value in desktop.env.items() if key not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    env["HOME"] = os.path.join(session.run_dir, "home")
    env["XDG_RUNTIME_DIR"] = os.path.join(session.run_dir, "runtime")
    # No session bus: the notes are Qt's own, never the notification
    # service of the desktop this check was started from.
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(session.run_dir, "no-session-bus")
    output = open(os.path.join(session.run_dir, "program.out"), "w")
    started = time.monotonic()
    program = session.start([binary, "--run-dir", session.run_dir, "--clock", CLOCK], env=env,
                            stdout=output, stderr=subprocess.STDOUT)
    output.close()
    alive = lambda: program.poll() is None

    def docked_icon():
        """The program's window that the tray host has taken in."""
        root = desktop.root()
        for window in desktop.visible_windows_of(program.pid):
            if desktop.parent_of(window) not in (None, root):
                return window
        return None

    icon = poll("tray icon", "the program's icon docked in the tray", 30, docked_icon, alive=alive)
    print("icon docked %.2f s after start" % (time.monotonic() - started))

    def notes():
        return {w for w in desktop.visible_windows_of(program.pid) if desktop.window_type(w) == TOOLTIP}

    # The first feed pass comes with the first 30 s tick.
    seen = poll("notification", "a desktop note of the alert", 75, notes, interval_s=0.2, alive=alive)
    print("note shown %.2f s after start" % (time.monotonic() - started))
    # Qt keeps one balloon and replaces it for a new note, so a second note
    # shows as another window, never as two at once: every note window seen
    # counts, until the next feed pass (which finds the announcement alerted)
    # has been answered and had a moment to act.
    passes = session.server.feed_answers()
    answered = []

    def next_pass_over():
        seen.update(notes())
        if not answered and session.server.feed_answers() > passes:
            answered.append(time.monotonic())
        return answered and time.monotonic() - answered[0] > 2.0

    poll("notification", "the next feed pass", 45, next_pass_over, interval_s=0.2, alive=alive)
    print("notes shown for the one alert, through the next feed pass: %d" % len(seen))
    if len(seen) != 1:
        raise StepFailed("notification", "%d notes for one alert, not exactly 1" % len(seen))

    before = set(desktop.visible_windows_of(program.pid))
    desktop.run("xdotool", "mousemove", "--window", str(icon), "8", "8", "click", "3")
    # Qt names its popups as ordinary windows: the menu is the window the
    # click brought.
    poll("tray menu", "the icon's menu", 10,
         lambda: set(desktop.visible_windows_of(program.pid)) - before, alive=alive)
    # The menu holds the keyboard: Up from nothing chosen is its last item.
    chosen = time.monotonic()
    desktop.run("xdotool", "key", "Up", "Return")
    try:
        code = program.wait(timeout=10)
    except subprocess.TimeoutExpired:
        raise StepFailed("quit", "the program still runs 10 s after 退出 was chosen")
    took = time.monotonic() - chosen
    print("退出 chosen to process gone: %.0f ms, exit code %d" % (took * 1000, code))
    if code != 0:
        raise StepFailed("quit", "exit code %d after 退出, not 0" % code)
    if took > QUIT_BOUND_S:
        raise StepFailed("quit", "%.0f ms from 退出 to the process's end, more than %.0f ms" %
                         (took * 1000, QUIT_BOUND_S * 1000))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    # A runner's SIGTERM ends the check through its cleanup.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("tray session: terminated"))
    session = Session()
    try:
        check(os.path.abspath(sys.argv[1]), session)
        print("tray session: passed")
        return 0
    except StepFailed as failure:
        print("tray session FAILED at %s" % failure, file=sys.stderr)
        report_what_happened(session)
        return 1
    finally:
        session.close()


if __name__ == "__main__":
    sys.exit(main())
