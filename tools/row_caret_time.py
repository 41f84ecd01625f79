#!/usr/bin/env python3
"""Explorer rows in the source view, as a user clicks them: the time from a heading row's click to
the source editor's caret move, on long documents, for several builds in one run.

Each build is launched in turn on each document with a private home whose settings show documents
in their source ("defaultView" 1), the window at a known place. The document's row and its first
heading's row are expanded, and the program is left until its rendered page (never shown) has
rested. Then heading rows are clicked one after another, GAP seconds apart (a second, as a reader
picks headings), alternating between rows near the top and rows further down; before each click
the caret is sent to the text's start or end. The time runs from the moment before the click
(xdotool, a few milliseconds to start: the same for every build) to the editor's first caret move
after it, read in the editor's page over the engine's DevTools port (its clock, Date.now(), is the
machine's wall clock as this script's is). A click after which the caret did not move within
TIMEOUT seconds counts as TIMEOUT and is listed as missed.

--cpus pins each program to those cores (taskset); --busy N adds N busy loops on them while the rows
are clicked (export_under_load's), as a machine busy with other work.

--settle S: the seconds between expanding the rows and the first click (8: the page has rested; 0:
the first click right after the tree opened, which is listed on its own as "first"). --edit N: before
the clicks, " renamed" is appended to every third heading line and N lines are put in at the text's
start, in the editor's page (as a paste), while the rendered page rests with the rows of the text
before; each click then also counts as wrong when the caret's line does not read as a heading.

Usage: tools/row_caret_time.py --build new=build/quendrel --build old=../old/build/quendrel
       [--build main=...] [--docs a.md,b.md] [--clicks 12] [--gap 1.0] [--rounds 2] [--display :120]
       [--cpus 6,7] [--busy 8] [--settle 8] [--edit 20]
Needs xdotool, and an X server with a window manager on the display.
"""

import argparse
import base64
import json
import os
import shutil
import socket
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from export_under_load import busy_loops, end_all  # noqa: E402

# Where the explorer's rows stand in the window placed at 0,0 (1500x950): rows are 30 pixels apart.
DOC_ARROW = (8, 83)
FIRST_HEADING_ARROW = (24, 113)
ROW_X = 110
SUB_ARROW_X = 40
SUB_ROW_Y = 143  # the first row under the first heading
SETTINGS = "com.tarveshdarevirazuruza.quendrel"
TIMEOUT = 10.0


class DevTools:
    """A page's DevTools socket: Runtime.evaluate over a bare websocket (text frames, no extensions)."""

    def __init__(self, url):
        host, rest = url[len("ws://"):].split("/", 1)
        address, port = host.split(":")
        self.sock = socket.create_connection((address, int(port)), timeout=30)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET /{rest} HTTP/1.1\r\nHost: {host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                           f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        reply = b""
        while b"\r\n\r\n" not in reply:
            reply += self.sock.recv(4096)
        if b" 101 " not in reply.split(b"\r\n", 1)[0]:
            raise RuntimeError("DevTools refused the socket: " + reply.decode(errors="replace"))
        self.buffer = reply.split(b"\r\n\r\n", 1)[1]
        self.serial = 0

    def _send(self, text):
        data = text.encode()
        mask = os.urandom(4)
        head = bytes([0x81])
        if len(data) < 126:
            head += bytes([0x80 | len(data)])
        elif len(data) < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", len(data))
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", len(data))
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _read(self, count):
        while len(self.buffer) < count:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise RuntimeError("DevTools closed the socket")
            self.buffer += chunk
        data, self.buffer = self.buffer[:count], self.buffer[count:]
        return data

    def _receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack(">H", self._read(2))[0]
            elif length == 127:
                length = struct.unpack(">Q", self._read(8))[0]
            payload = self._read(length)
            message += payload
            if first & 0x80:
                return message.decode()

    def evaluate(self, expression):
        self.serial += 1
        self._send(json.dumps({"id": self.serial, "method": "Runtime.evaluate",
                               "params": {"expression": expression, "returnByValue": True}}))
        while True:
            answer = json.loads(self._receive())
            if answer.get("id") == self.serial:
                return answer.get("result", {}).get("result", {}).get("value")

    def close(self):
        self.sock.close()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def xdotool(display, *args):
    subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=display), check=False,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


EDITOR_HOLDS_TEXT = "!!(window.editor && window.editor.session && window.editor.session.getLength() > 100)"


def editor_page(port, timeout=60.0, ready=EDITOR_HOLDS_TEXT, page_class=None):
    """The DevTools socket (of page_class, DevTools by default) of the page that holds the source
    editor, once the script ready is true there."""
    page_class = page_class or DevTools
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json", timeout=5))
        except OSError:
            time.sleep(0.3)
            continue
        for target in targets:
            if target.get("type") != "page" or "webSocketDebuggerUrl" not in target:
                continue
            try:
                page = page_class(target["webSocketDebuggerUrl"])
            except (OSError, RuntimeError):
                continue
            if page.evaluate(ready):
                return page
            page.close()
        time.sleep(0.3)
    return None


EDIT_SCRIPT = """(function(lines) {
  var session = editor.session, count = 0;
  for (var row = 0; row < session.getLength(); row++) {
    var line = session.getLine(row);
    if (/^#{1,6} /.test(line) && count++ % 3 === 0) session.insert({row: row, column: line.length}, ' renamed');
  }
  session.insert({row: 0, column: 0}, new Array(lines + 1).join('typed above\\n'));
  return count;
})(LINES)"""
ON_HEADING = "/^ {0,3}#{1,6}( |$)/.test(editor.session.getLine(editor.getCursorPosition().row))"


def caret_moved(page, clicked):
    """Milliseconds from the click to the caret's first move after it; None after TIMEOUT."""
    while time.time() * 1000.0 - clicked < TIMEOUT * 1000.0:
        first = page.evaluate("window.rowCaretMoves.length ? window.rowCaretMoves[0] : 0")
        if first:
            return first - clicked
        time.sleep(0.003)
    return None


def rendered_page(port, editor, timeout=60.0):
    """The DevTools socket of the rendered page once it shows headings (None when none came)."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            targets = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json", timeout=5))
        except OSError:
            targets = []
        for target in targets:
            if target.get("type") != "page" or "webSocketDebuggerUrl" not in target:
                continue
            try:
                page = DevTools(target["webSocketDebuggerUrl"])
            except (OSError, RuntimeError):
                continue
            if page.evaluate("!!(window.corvelPage && document.querySelector('h1, h2, h3'))"):
                return page
            page.close()
        time.sleep(0.05)
    return None


def run_once(binary, document, display, clicks, gap, log_folder, label, screenshot=None, cpus=None, busy=0,
             settle=8.0, edit=0):
    home = tempfile.mkdtemp(prefix="rowcaret-")
    config = os.path.join(home, ".config", SETTINGS)
    os.makedirs(config)
    with open(os.path.join(config, "settings.json"), "w") as f:
        json.dump({"defaultView": "1", "windowPositionMainWindow": json.dumps(
            {"isMaximized": False, "left": 0, "top": 0, "width": 1500, "height": 950})}, f)
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    port = free_port()
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"), XDG_CACHE_HOME=os.path.join(home, ".cache"),
               XDG_DATA_HOME=os.path.join(home, ".local/share"), XDG_RUNTIME_DIR=runtime, DISPLAY=display,
               QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", QTWEBENGINE_REMOTE_DEBUGGING=f"127.0.0.1:{port}")
    if os.getuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    log_path = os.path.join(log_folder, f"{label}-{os.path.basename(document)}.log")
    log = open(log_path, "w")
    pin = ["taskset", "-c", cpus] if cpus else []
    proc = subprocess.Popen(pin + [binary, document], env=env, stdout=log, stderr=subprocess.STDOUT)
    times = []
    wrong = 0
    loops = []
    try:
        page = editor_page(port)
        if page is None:
            raise RuntimeError("no editor page came up")
        # The document's row, then its first heading's: the headings come with the rendered page
        # (made hidden, for them).
        time.sleep(2.0)
        page.evaluate("window.rowCaretMoves = []; window.editor.selection.on('changeCursor', function() {"
                      " window.rowCaretMoves.push(Date.now()); }); true")
        xdotool(display, "mousemove", *map(str, DOC_ARROW), "click", "1")
        first_click = None
        if settle <= 0:
            # The first heading's row clicked as soon as the rendered page has its headings (and the
            # list a moment to show them), the caret sent to the end first.
            rendered = rendered_page(port, page)
            page.evaluate("window.editor.navigateFileEnd(); window.rowCaretMoves.length = 0; true")
            time.sleep(0.3)
            clicked = time.time() * 1000.0
            xdotool(display, "mousemove", str(ROW_X), str(FIRST_HEADING_ARROW[1]), "click", "1")
            first_click = caret_moved(page, clicked)
            if rendered:
                rendered.close()
        time.sleep(4.0 if settle > 0 else 1.0)
        xdotool(display, "mousemove", *map(str, FIRST_HEADING_ARROW), "click", "1")
        time.sleep(1.0)
        # The headings under it, from the bottom up (a row expanded moves none above it); a press on
        # one that does not expand selects it.
        for row in range(9, -1, -1):
            xdotool(display, "mousemove", str(SUB_ARROW_X), str(SUB_ROW_Y + 30 * row), "click", "1")
            time.sleep(0.3)
        # The document's row selected, so that the first row clicked is chosen anew (a row clicked
        # while selected went nowhere before).
        xdotool(display, "mousemove", str(ROW_X), str(DOC_ARROW[1]), "click", "1")
        # The page, never shown, rests once it has reported.
        time.sleep(max(settle, 0.5))
        if screenshot:
            subprocess.run(["import", "-window", "root", screenshot], env=dict(os.environ, DISPLAY=display), check=False)
        if edit:
            page.evaluate(EDIT_SCRIPT.replace("LINES", str(edit)))
        if busy:
            loops = busy_loops(cpus or "0-%d" % (os.cpu_count() - 1), busy)
        rows = [0, 6, 1, 8, 2, 10, 3, 7, 4, 9, 5, 11]
        for i in range(clicks):
            row = rows[i % len(rows)]
            started = time.monotonic()
            page.evaluate(("window.editor.navigateFileStart();" if i % 2 == 0 else "window.editor.navigateFileEnd();") +
                          " window.rowCaretMoves.length = 0; true")
            clicked = time.time() * 1000.0
            xdotool(display, "mousemove", str(ROW_X), str(SUB_ROW_Y + 30 * row), "click", "1")
            moved = caret_moved(page, clicked)
            times.append(moved)
            if edit and moved is not None and not page.evaluate(ON_HEADING):
                wrong += 1
            rest = gap - (time.monotonic() - started)
            if rest > 0:
                time.sleep(rest)
        page.close()
        if first_click is not None or settle <= 0:
            times.insert(0, first_click)
    finally:
        end_all(loops)
        proc.terminate()
        try:
            proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        log.close()
        shutil.rmtree(home, ignore_errors=True)
    return times, wrong


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", required=True, help="label=path of a quendrel binary")
    parser.add_argument("--docs", default="/usr/share/doc/nodejs/api/child_process.md,/usr/share/doc/nodejs/api/tls.md")
    parser.add_argument("--clicks", type=int, default=12)
    parser.add_argument("--gap", type=float, default=1.0)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--display", default=":120")
    parser.add_argument("--logs", default=None, help="folder for the programs' logs")
    parser.add_argument("--cpus", default=None, help="cores to pin each program to (taskset)")
    parser.add_argument("--busy", type=int, default=0, help="busy loops on those cores while the rows are clicked")
    parser.add_argument("--settle", type=float, default=8.0, help="seconds from the rows' expansion to the first click")
    parser.add_argument("--edit", type=int, default=0, help="lines put in at the start, headings renamed, first")
    args = parser.parse_args()
    builds = [tuple(b.split("=", 1)) for b in args.build]
    logs = args.logs or tempfile.mkdtemp(prefix="rowcaret-logs-")
    results = {(label, doc): [] for label, _ in builds for doc in args.docs.split(",")}
    firsts = {(label, doc): [] for label, _ in builds for doc in args.docs.split(",")}
    wrongs = {(label, doc): 0 for label, _ in builds for doc in args.docs.split(",")}
    for round_index in range(args.rounds):
        for doc in args.docs.split(","):
            # Interleaved: each build once per document and round, in a turned order.
            order = builds[round_index % len(builds):] + builds[:round_index % len(builds)]
            for label, binary in order:
                times, wrong = run_once(binary, doc, args.display, args.clicks, args.gap, logs,
                                        f"{label}-{round_index}", cpus=args.cpus, busy=args.busy,
                                        settle=args.settle, edit=args.edit)
                results[(label, doc)].extend(times)
                firsts[(label, doc)].append(times[0] if times else None)
                wrongs[(label, doc)] += wrong
                shown = " ".join("miss" if t is None else f"{t:.0f}" for t in times)
                print(f"round {round_index + 1} {label:6} {os.path.basename(doc)} ({os.path.getsize(doc) // 1024} KB): "
                      f"{shown}" + (f"  (caret off a heading: {wrong})" if args.edit else ""), flush=True)
    print("\nclick to caret move, ms (median, 90th percentile, max; misses counted as %d ms)" % (TIMEOUT * 1000))
    medians = {}
    for doc in args.docs.split(","):
        for label, _ in builds:
            values = sorted(TIMEOUT * 1000.0 if t is None else t for t in results[(label, doc)])
            if not values:
                continue
            median = statistics.median(values)
            medians[(label, doc)] = median
            p90 = values[min(len(values) - 1, int(round(0.9 * (len(values) - 1))))]
            misses = sum(1 for t in results[(label, doc)] if t is None)
            first_clicks = " ".join("miss" if t is None else f"{t:.0f}" for t in firsts[(label, doc)])
            print(f"{label:6} {os.path.basename(doc):20} n={len(values):3} median {median:7.1f}  p90 {p90:7.1f}  "
                  f"max {values[-1]:7.1f}  over 100 ms: {sum(1 for v in values if v > 100):2}  missed: {misses}  "
                  f"first: {first_clicks}" + (f"  off a heading: {wrongs[(label, doc)]}" if args.edit else ""))
    first = builds[0][0]
    for doc in args.docs.split(","):
        for label, _ in builds[1:]:
            if medians.get((first, doc)) and (label, doc) in medians:
                print(f"{os.path.basename(doc)}: {label} median / {first} median = "
                      f"{medians[(label, doc)] / medians[(first, doc)]:.2f}")
    print(f"logs: {logs}")


if __name__ == "__main__":
    sys.exit(main())
