#!/usr/bin/env python3
"""The source editor's search box with regular expressions, timed in the real program.

Runaway: expressions that backtrack badly, each over a line of 40, 1,000 and 10,000 characters
that makes it run away, with the box's find (as a key typed in it asks), find all and Replace All.
For each, the time from the box's call to its answer (the word that the search was stopped, or its
result), and how late a timer the page set just before the call fired: how long the page stopped
answering. A build that runs such an expression on its page does not come back in any time waited
for; give only builds that stop it (--runaway-build).

Ordinary: on a document of about a megabyte, ordinary expressions (and plain needles) with the box:
its find from the start with its count and highlight, five find steps, find all and Replace All,
each from the call to its end (for a build that checks an expression first, to the end of the check
and the page's own search). Every build given runs the same searches in turn; the results each
build shows are compared, and the times given per build with their ratio to the first.

The searches are called in the editor's page over the engine's DevTools port, as the box's keys
call them; the program runs on the display given (an X server with a window manager).

Usage: tools/search_guard_time.py --build new=build/quendrel --build old=/tmp/old/quendrel
       [--runaway-build new] [--document big.md] [--display :121]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import row_caret_time  # noqa: E402
from row_caret_time import DevTools, free_port  # noqa: E402

SETTINGS = "com.tarveshdarevirazuruza.quendrel"

# [expression, what one unit of the line is]: the line repeats the unit to the length and ends
# with the tail that makes the expression fail.
RUNAWAY = [
    ("(a+)+b", "a", "!"), ("(a*)*b", "a", "!"), ("(a|aa)+b", "a", "!"), ("(a|a?)+b", "a", "!"),
    ("(\\w+\\s?)+$", "a", "!"), ("(.*,)*x", "a,", "!"), ("^(a+)+$", "a", "!"), ("(x+x+)+y", "x", "!"),
    ("^(\\d+)+$", "1", "a"), ("([a-zA-Z]+)*$", "a", "1"), ("(a|b|ab)*c", "ab", "!"), ("(.*a){20}", "a", ""),
    ("^(([a-z])+.)+[A-Z]([a-z])+$", "a", "!"), ("(\\w*)*$", "a", "!"),
    ("^([a-zA-Z0-9])(([\\-.]|[_]+)?([a-zA-Z0-9]+))*(@){1}[a-z0-9]+[.]{1}(([a-z]{2,3})|([a-z]{2,3}[.]{1}[a-z]{2,3}))$",
     "a", "!"),
    ("(a+)*b", "a", "!"), ("(?:a+)+b", "a", "!"), ("(a{1,2})+b", "a", "!"), ("(.+)+x", "a", "!"), ("(a+a+)+b", "a", "!"),
]
LENGTHS = [40, 1000, 10000]
# [needle, regular expression, Replace All too]: a Replace All of tens of thousands of matches
# takes the editor most of a minute whatever it checks first, and is left out.
ORDINARY = [
    ("\\d+", True, False), ("\\bfunction\\b", True, True), ("^#+ ", True, True), ("[A-Z]\\w+", True, False),
    ("\\w+@\\w+", True, True), ("(\\w+)\\.(\\w+)\\(", True, True), ("https?://\\S+", True, True),
    ("\\s+$", True, True), ("callback|options|buffer", True, True), ("`[^`]+`", True, False),
    ("function", False, True), ("the", False, False),
]

# The page's side: the box opened, set to the expression, and the search called; the answer once
# it has ended (a build that checks first says when nothing of its waits).
MEASURE = r"""
(async function(op, needle, regExp, replacement, steps) {
  var editor = window.editor;
  var box = editor.searchBox;
  if (!box || !box.active) { ace.require("ace/ext/searchbox").Search(editor, true); box = editor.searchBox; }
  box.searchInput.value = needle;
  box.regExpOption.checked = regExp;
  box.caseSensitiveOption.checked = false;
  box.wholeWordOption.checked = false;
  box.replaceInput.value = replacement;
  var guard = null;
  try { guard = ace.require("ace/quendrel/search-guard") || null; } catch (e) {}
  var settled = function() {
    return new Promise(function(resolve) {
      var look = function() { if (!guard || guard.waiting(editor) === 0) resolve(); else setTimeout(look, 1); };
      look();
    });
  };
  editor.moveCursorTo(0, 0);
  var late = null, asked = performance.now();
  setTimeout(function() { late = performance.now() - asked; }, 0);
  var started = performance.now();
  // Replace All takes the editor's last search, which the box's find (as its keys ask) sets.
  if (op === "replaceAll") { box.find(false, false); await settled(); }
  if (op === "find") box.find(false, false);
  else if (op === "findAll") box.findAll();
  else box.replaceAll();
  await settled();
  for (var i = 0; i < steps; i++) { box.findNext(); await settled(); }
  var took = performance.now() - started;
  await new Promise(function(resolve) { setTimeout(resolve, 0); });
  var range = editor.getSelectionRange();
  return JSON.stringify({took: took, late: late, counter: box.searchCounter.textContent,
                         at: [range.start.row, range.start.column, range.end.row, range.end.column],
                         ranges: editor.selection.rangeCount || 1, length: editor.getValue().length});
})(%s)
"""


class Page(DevTools):
    def run(self, expression):
        self.serial += 1
        self._send(json.dumps({"id": self.serial, "method": "Runtime.evaluate",
                               "params": {"expression": expression, "returnByValue": True, "awaitPromise": True}}))
        while True:
            answer = json.loads(self._receive())
            if answer.get("id") == self.serial:
                return answer.get("result", {}).get("result", {}).get("value")


def editor_page(port, timeout=60.0):
    return row_caret_time.editor_page(
        port, timeout, "!!(window.editor && window.editor.session && !window.editor.getReadOnly() && "
                       "window.editor.getValue().length > 10)", Page)


class Program:
    def __init__(self, binary, document, display):
        self.home = tempfile.mkdtemp(prefix="searchtime-")
        config = os.path.join(self.home, ".config", SETTINGS)
        os.makedirs(config)
        with open(os.path.join(config, "settings.json"), "w") as f:
            json.dump({"defaultView": "1"}, f)
        runtime = os.path.join(self.home, "run")
        os.makedirs(runtime, mode=0o700)
        port = free_port()
        env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
        env.update(HOME=self.home, XDG_CONFIG_HOME=os.path.join(self.home, ".config"),
                   XDG_CACHE_HOME=os.path.join(self.home, ".cache"), XDG_RUNTIME_DIR=runtime, DISPLAY=display,
                   QT_QPA_PLATFORM="xcb", LC_ALL="C.UTF-8", QTWEBENGINE_REMOTE_DEBUGGING=f"127.0.0.1:{port}")
        if os.getuid() == 0:
            env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
        self.proc = subprocess.Popen([binary, document], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.page = editor_page(port)
        if self.page is not None:
            self.page.sock.settimeout(600)
        if self.page is None:
            self.close()
            raise RuntimeError("no editor page came up")

    def search(self, op, needle, regexp=True, replacement="", steps=0):
        args = ", ".join(json.dumps(v) for v in (op, needle, regexp, replacement, steps))
        return json.loads(self.page.run(MEASURE % args))

    def text(self, value):
        self.page.evaluate("window.editor.setValue(%s, -1); true" % json.dumps(value))

    def edit(self):
        """A character typed and taken back at the text's end: a new version of the same text. The
        page reports it a second later, before the next search starts."""
        self.page.evaluate("var e = window.editor, end = {row: e.session.getLength(), column: 0};"
                           "e.session.insert(end, 'x'); e.session.remove({start: end, end: {row: end.row, "
                           "column: 1}}); true")
        time.sleep(1.5)

    def close(self):
        if getattr(self, "page", None):
            self.page.close()
        self.proc.terminate()
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        shutil.rmtree(self.home, ignore_errors=True)


def runaway(binary, display):
    folder = tempfile.mkdtemp(prefix="searchtime-doc-")
    document = os.path.join(folder, "runaway.md")
    with open(document, "w") as f:
        f.write("# Runaway\n\nwords\n")
    program = Program(binary, document, display)
    answers, lates, stopped = [], [], 0
    try:
        print("expression | line | op: ms to the box's answer (page timer late by ms) | answer")
        for needle, unit, tail in RUNAWAY:
            for length in LENGTHS:
                line = (unit * (length // len(unit) + 1))[:length - len(tail)] + tail
                for op in ("find", "findAll", "replaceAll"):
                    # A text of its own each time: no verdict kept from the search before.
                    program.text("# Runaway\n\n" + line + "\nwords\n")
                    result = program.search(op, needle, True, "x")
                    answers.append(result["took"])
                    lates.append(result["late"] or 0)
                    refused = result["counter"].startswith("Search stopped")
                    stopped += refused
                    print(f"{needle[:32]:32} | {length:5} | {op:10}: {result['took']:7.0f} ({result['late'] or 0:5.0f}) | "
                          f"{'stopped' if refused else result['counter']}", flush=True)
    finally:
        program.close()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"\n{len(answers)} searches, {stopped} stopped; time to the answer: median {statistics.median(answers):.0f} ms, "
          f"max {max(answers):.0f} ms; the page's timer late by at most {max(lates):.0f} ms")


def ordinary(builds, document, display):
    times = {label: {} for label, _ in builds}
    shown = {label: {} for label, _ in builds}
    with open(document, encoding="utf-8") as f:
        text = f.read()
    for label, binary in builds:
        program = Program(binary, document, display)
        try:
            for needle, regexp, replace in ORDINARY:
                for op, steps in (("find", 0), ("find", 5), ("findAll", 0)) + ((("replaceAll", 0),) if replace else ()):
                    # Each search on a text changed since the one before, as the user edits between
                    # them: nothing checked before counts.
                    program.edit()
                    result = program.search(op, needle, regexp, "<$&>" if regexp else "[x]", steps)
                    name = (needle, regexp, op + (" +5 steps" if steps else ""))
                    times[label][name] = result["took"]
                    shown[label][name] = (result["counter"], result["at"], result["ranges"], result["length"])
                    if op == "replaceAll":
                        program.text(text)
        finally:
            program.close()
    first = builds[0][0]
    print(f"\n{os.path.basename(document)} ({os.path.getsize(document) // 1024} KB): ms per search, and its ratio to {first}")
    print("expression (regexp) | op | " + " | ".join(label for label, _ in builds))
    ratios = {label: [] for label, _ in builds}
    for name in times[first]:
        row = []
        for label, _ in builds:
            took = times[label][name]
            ratio = took / times[first][name] if times[first][name] > 0 else float("nan")
            ratios[label].append(ratio)
            row.append(f"{took:8.1f} ({ratio:4.2f})")
        same = all(shown[label][name] == shown[first][name] for label, _ in builds)
        print(f"{name[0]:26} {'re' if name[1] else 'plain':5} | {name[2]:16} | " + " | ".join(row) +
              ("" if same else "  RESULTS DIFFER: " + json.dumps({label: shown[label][name] for label, _ in builds})))
    for label, _ in builds:
        total = sum(times[label].values())
        print(f"{label}: total {total:.0f} ms, ratio of totals {total / sum(times[first].values()):.2f}, "
              f"median ratio {statistics.median(ratios[label]):.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", action="append", required=True, help="label=path of a quendrel binary")
    parser.add_argument("--runaway-build", default=None, help="the label of the build that runs the runaway searches")
    parser.add_argument("--document", default=None, help="a document of about a megabyte (made from the Node docs)")
    parser.add_argument("--display", default=":121")
    args = parser.parse_args()
    builds = [tuple(b.split("=", 1)) for b in args.build]
    if args.runaway_build:
        runaway(dict(builds)[args.runaway_build], args.display)
    document = args.document
    if not document:
        folder = tempfile.mkdtemp(prefix="searchtime-doc-")
        document = os.path.join(folder, "megabyte.md")
        docs = "/usr/share/doc/nodejs/api"
        with open(document, "w", encoding="utf-8") as out:
            size = 0
            for name in sorted(os.listdir(docs)):
                if name.endswith(".md") and size < 1 << 20:
                    with open(os.path.join(docs, name), encoding="utf-8") as f:
                        part = f.read()
                    out.write(part)
                    size += len(part.encode())
    ordinary(builds, document, args.display)


if __name__ == "__main__":
    main()
