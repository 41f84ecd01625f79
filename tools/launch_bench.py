#!/usr/bin/env python3
"""Cold-start benchmark: launches the real program, a bare Qt WebEngine window and a peer editor
under one X server, each with a private home, and times them in interleaved rounds.

Per launch it records, from the moment before the process is started:
  mapped     the first visible window of the process (xdotool)
  startup    the log line "Start-up done" (the program only)
  rendered   the log line "Document rendered" (the program), or "loadFinished" (the bare window)
  complete   the log line "Document complete" (the program): the whole document is in its page
  quiet      the start of the first second after "rendered" (the peer, which logs nothing: after
             mapping) in which the whole process tree used less than 50 ms of processor time;
             quiet_after is the same counted from "rendered"
  cpu_quiet  processor time of the whole tree from launch to quiet
  settled    the start of the first three seconds after mapping in which the whole process tree used
             less than 3 % of a core; cpu_settled, the tree's processor time from launch to then
and, a few seconds after settling, RSS and PSS summed over the process tree and its process count.
The tree's processor time is sampled every 100 ms from launch, in a thread of its own.

--timeline has the program and the bare window log the times of their start-up steps (from main's
first line: application made, settings read, single-instance check, window built, web page made,
page load started, render process up, the page's own times, rendered), adds "main" (launch to main's
first line, from when the first step's line arrived), and prints each step's median per kind.

--offscreen runs every program on Qt's offscreen platform (no window is mapped, nothing is drawn
to a display); --cpus pins every launch to those cores (taskset). The summary gives medians and
spreads (min-max) over the rounds, and the issue's ratios, each round's own where a target holds
for every round.

The idle cases open N small documents (the first on the command line, the rest through later
starts, as a file manager would), wait until the tree settles, then measure a minute of CPU time
and the tree's memory; with --baseline the other build runs each idle case too.

Needs the benchmark helpers: cmake -DQUENDREL_BUILD_BENCHMARKS=ON, targets bare_web_window and
write_sample. Usage: tools/launch_bench.py [--rounds 5] [--display :134] [--no-peer] [--idle 1,100]
[--baseline other/build] [--offscreen] [--cpus 6,7] [--sizes 1m,5m,20m]
"""

import argparse
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLK_TCK = os.sysconf("SC_CLK_TCK")
SIZES = ("10k", "1m", "5m", "20m")


def children_of():
    table = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                text = f.read()
        except OSError:
            continue
        ppid = int(text[text.rfind(")") + 2:].split()[1])
        table.setdefault(ppid, []).append(int(name))
    return table


def tree(pid):
    table = children_of()
    result, todo = [], [pid]
    while todo:
        p = todo.pop()
        result.append(p)
        todo.extend(table.get(p, []))
    return result


def stat_cpu(path):
    """A /proc stat file's name and user + system CPU seconds, or None when it is gone."""
    try:
        with open(path) as f:
            text = f.read()
    except OSError:
        return None
    fields = text[text.rfind(")") + 2:].split()
    return text[text.index("(") + 1:text.rfind(")")], (int(fields[11]) + int(fields[12])) / CLK_TCK


class TreeCpu:
    """The processor seconds a process tree has used, the processes that have ended included. A
    sum over the processes alive at each reading would lose the whole work of a renderer that ends
    between two readings (each page dropped ends one, and a renderer can live for less than a
    reading's interval): each process's own time is read with that of its children that have
    ended and been waited for, which the system adds to the parent's (every process of the tree
    is waited for by its parent in the tree)."""

    def __init__(self, root):
        self.root = root
        self.lock = threading.Lock()

    def read(self):
        with self.lock:
            total = 0
            for p in tree(self.root):
                try:
                    with open(f"/proc/{p}/stat") as f:
                        text = f.read()
                except OSError:
                    continue
                fields = text[text.rfind(")") + 2:].split()
                total += sum(int(fields[i]) for i in (11, 12, 13, 14))
            return total / CLK_TCK


def memory(pids):
    rss = pss = 0
    count = 0
    for p in pids:
        try:
            with open(f"/proc/{p}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Rss:"):
                        rss += int(line.split()[1])
                    elif line.startswith("Pss:"):
                        pss += int(line.split()[1])
            count += 1
        except OSError:
            continue
    return rss / 1024, pss / 1024, count


class Launch:
    def __init__(self, argv, env, patterns, window_name=None, sample=False):
        self.patterns = patterns
        self.marks = {}
        self.lines = []
        # (seconds since launch, processor seconds of the whole tree), every 100 ms while sampling.
        self.samples = []
        self.sampling = sample
        self.t0 = time.monotonic()
        self.proc = subprocess.Popen(argv, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, start_new_session=True)
        self.cpu = TreeCpu(self.proc.pid)
        self.reader = threading.Thread(target=self.read, daemon=True)
        self.reader.start()
        if sample:
            self.sampler = threading.Thread(target=self.sample, daemon=True)
            self.sampler.start()
        self.env = env

    def sample(self):
        while self.sampling and self.proc.poll() is None:
            now = time.monotonic() - self.t0
            self.samples.append((now, self.cpu.read()))
            time.sleep(0.1)

    def quiet_after(self, start, window=1.0, budget=0.05):
        """Start of the first `window` seconds from `start` on in which the tree used under `budget`
        seconds of processor time, and the tree's processor time at that start; (None, None) when
        the samples hold none."""
        samples = list(self.samples)
        j = 0
        for i, (t, cpu) in enumerate(samples):
            if t < start:
                continue
            j = max(j, i)
            while j < len(samples) and samples[j][0] - t < window:
                j += 1
            if j == len(samples):
                break
            if samples[j][1] - cpu < budget:
                return t, cpu
        return None, None

    def cpu_at(self, moment):
        before = [cpu for t, cpu in self.samples if t <= moment]
        return before[-1] if before else None

    def read(self):
        for raw in self.proc.stdout:
            now = time.monotonic() - self.t0
            line = raw.decode("utf-8", "replace").rstrip()
            self.lines.append((now, line))
            for key, text in self.patterns.items():
                if key not in self.marks and text in line:
                    self.marks[key] = now

    def wait_mark(self, key, timeout):
        end = time.monotonic() + timeout
        while key not in self.marks and time.monotonic() < end and self.proc.poll() is None:
            time.sleep(0.01)
        return self.marks.get(key)

    def wait_mapped(self, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end and self.proc.poll() is None:
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid)],
                                   env=self.env, capture_output=True, text=True).stdout.split()
            if found:
                self.marks["mapped"] = time.monotonic() - self.t0
                return self.marks["mapped"]
            time.sleep(0.02)
        return None

    def wait_settled(self, quiet=0.03, window=3.0, timeout=180):
        """Start of the first `window` seconds in which the tree used under `quiet` of a core."""
        end = time.monotonic() + timeout
        samples = []
        while time.monotonic() < end and self.proc.poll() is None:
            now = time.monotonic()
            samples.append((now, self.cpu.read()))
            while len(samples) > 1 and samples[-1][0] - samples[1][0] >= window:
                samples.pop(0)
            if samples[-1][0] - samples[0][0] >= window:
                if samples[-1][1] - samples[0][1] < quiet * (samples[-1][0] - samples[0][0]):
                    self.marks["settled"] = samples[0][0] - self.t0
                    return self.marks["settled"]
            time.sleep(0.1)
        return None

    def stop(self):
        self.sampling = False
        pids = tree(self.proc.pid)
        try:
            os.killpg(self.proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            pass
        for p in pids:
            try:
                os.kill(p, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.proc.wait()


def steps_of(lines):
    """The start-up steps a launch logged ("Start-up time <step>: <ms> ms"), in seconds from launch:
    each step's time from main's first line plus the launch's time to main, the least of (arrival of
    a step's line - its time) over the steps."""
    steps = {}
    to_main = None
    for arrived, line in lines:
        at = line.find("Start-up time ")
        if at < 0 or not line.endswith(" ms"):
            continue
        name, _, value = line[at + len("Start-up time "):-3].rpartition(": ")
        try:
            ms = float(value)
        except ValueError:
            continue
        steps[name] = ms / 1000
        if not name.startswith("page "):
            to_main = arrived - ms / 1000 if to_main is None else min(to_main, arrived - ms / 1000)
    if to_main is None:
        return {}
    result = {"main": to_main}
    result.update({name: to_main + value for name, value in steps.items()})
    return result


def private_env(display, offscreen=False):
    home = tempfile.mkdtemp(prefix="q34home-")
    runtime = os.path.join(home, "run")
    os.makedirs(runtime, mode=0o700)
    os.chmod(runtime, 0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("QT_", "XDG_"))}
    env.update(HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_RUNTIME_DIR=runtime, DISPLAY=display, QT_QPA_PLATFORM="offscreen" if offscreen else "xcb",
               LC_ALL="C.UTF-8")
    if os.getuid() == 0:
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1"
    return home, env


def measure(kind, argv, display, settle_memory=3.0, offscreen=False, timeline=False):
    home, env = private_env(display, offscreen)
    if timeline:
        env["QUENDREL_STARTUP_TIMES"] = "1"
    patterns = {"startup": "Start-up done", "rendered": "Document rendered", "loadFinished": "loadFinished",
                "complete": "Document complete"}
    run = Launch(argv, env, patterns, sample=True)
    result = {"kind": kind}
    try:
        # Offscreen, no window is ever mapped.
        result["mapped"] = None if offscreen else run.wait_mapped()
        program = kind.startswith(("quendrel", "before"))
        if program and "nodoc" not in kind:
            result["rendered"] = run.wait_mark("rendered", 120)
        elif kind == "bare":
            result["rendered"] = run.wait_mark("loadFinished", 60)
        if program:
            result["startup"] = run.wait_mark("startup", 60)
        if offscreen:
            # Settling is counted from the first mark instead of mapping.
            run.wait_mark("loadFinished" if kind == "bare" else "startup", 60)
        result["settled"] = run.wait_settled()
        if program and "nodoc" not in kind:
            result["complete"] = run.marks.get("complete")
        anchor = result.get("rendered") or result.get("startup") or result.get("mapped") or 0.0
        quiet, cpu = run.quiet_after(anchor)
        result.update(quiet=quiet, cpu_quiet=cpu, quiet_after=None if quiet is None else quiet - anchor)
        if result["settled"] is not None:
            result["cpu_settled"] = run.cpu_at(result["settled"])
        time.sleep(settle_memory)
        pids = tree(run.proc.pid)
        rss, pss, count = memory(pids)
        result.update(rss=rss, pss=pss, processes=count, cpu_total=run.cpu.read())
        if timeline:
            result["steps"] = steps_of(run.lines)
    finally:
        run.stop()
        shutil.rmtree(home, ignore_errors=True)
    return result


def thread_seconds(pids):
    """CPU seconds of every thread of the processes, keyed by (pid, tid), with a readable name:
    the process's kind (its --type for the engine's helpers) and the thread's name."""
    table = {}
    for p in pids:
        try:
            with open(f"/proc/{p}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        kind = os.path.basename(args[0].decode("utf-8", "replace")) if args and args[0] else str(p)
        for a in args:
            if a.startswith(b"--type="):
                kind = a[7:].decode()
        try:
            tids = os.listdir(f"/proc/{p}/task")
        except OSError:
            continue
        for tid in tids:
            stat = stat_cpu(f"/proc/{p}/task/{tid}/stat")
            if stat:
                table[(p, int(tid))] = (f"{kind}/{stat[0]}", stat[1])
        # What the process's children that ended have used (a renderer's whole life, say).
        try:
            with open(f"/proc/{p}/stat") as f:
                text = f.read()
            fields = text[text.rfind(")") + 2:].split()
            table[(p, 0)] = (f"{kind}/(ended children)", (int(fields[13]) + int(fields[14])) / CLK_TCK)
        except OSError:
            pass
    return table


def process_of(key, name):
    """A thread's process as shown in the breakdowns: its kind, with the pid for the engine's
    renderers (the rendered pages' and the editor's are two processes of one kind)."""
    kind = name.partition("/")[0]
    return f"{kind}:{key[0]}" if kind in ("renderer", "zygote") else kind


def busiest_processes(before, after, seconds, top=6):
    """Each process's work between two thread tables, as percent of a core, busiest first."""
    spent = {}
    for key, (name, value) in after.items():
        process = process_of(key, name)
        spent[process] = spent.get(process, 0.0) + value - before.get(key, (name, 0.0))[1]
    rows = sorted(spent.items(), key=lambda row: -row[1])[:top]
    return [f"{process} {100 * value / seconds:.2f}%" for process, value in rows if value > 0]


def busiest_threads(before, after, seconds, top=5):
    """The threads that worked most between two thread tables, as percent of a core."""
    spent = {}
    for key, (name, value) in after.items():
        spent[key] = (name, value - before.get(key, (name, 0.0))[1])
    rows = sorted(spent.items(), key=lambda row: -row[1][1])[:top]
    return [f"{name}:{key[0]} {100 * value / seconds:.2f}%" for key, (name, value) in rows if value > 0]


def idle_many(quendrel, folder, display, count, later=60.0, pin=()):
    """Hands `count` small documents over to one instance (the first on the command line, the rest
    through later starts, ten at a time, as a file manager would), waits for the last one's
    "Document rendered" and measures the whole tree's CPU over the 30 s after it (cpu30_percent,
    with the busiest threads), over the `later` seconds after those (cpu_later_percent), and its
    memory at the end. The window starts at the line itself: the tree's CPU is sampled every 100 ms
    from launch (the CPU at the line is read between the samples on either side), since the line is
    only looked for once the last later starts have ended (a second after their message), and a
    document that renders sooner would otherwise have the start of its window cut off. The
    busiest threads are counted from when the line was seen (rendered_after_handover: how much
    later that was). Each 10 s after the line is also told by process and by thread (by_10s), and
    `pin` (e.g. taskset -c 6,7) goes before every start of the program."""
    home, env = private_env(display)
    pin = list(pin)
    files = sorted(os.path.join(folder, f) for f in os.listdir(folder))[:count]
    run = Launch(pin + [quendrel, files[0]], env, {"startup": "Start-up done"}, sample=True)
    result = {"kind": f"idle{count}"}
    try:
        run.wait_mark("startup", 60)
        burst_began, burst_cpu = time.monotonic() - run.t0, run.cpu.read()
        # Thread tables twice a second from here, so that the first window's share by thread
        # starts at the line, not when the line was seen.
        tables, tabling = [], [True]

        def take_tables():
            while tabling[0] and run.proc.poll() is None:
                tables.append((time.monotonic() - run.t0, thread_seconds(tree(run.proc.pid))))
                del tables[:-8]
                time.sleep(0.5)

        threading.Thread(target=take_tables, daemon=True).start()
        for start in range(1, len(files), 10):
            handed = [subprocess.Popen(pin + [quendrel, f], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL) for f in files[start:start + 10]]
            for p in handed:
                p.wait(60)
        # The later starts arrive in any order: the document shown last is the one handed over last.
        end = time.monotonic() + 300
        handed = []
        while len(handed) < len(files) - 1 and time.monotonic() < end and run.proc.poll() is None:
            handed = [line for _, line in list(run.lines) if line.startswith("Instance message:")]
            time.sleep(0.05)
        result["opened"] = len(handed) + 1
        last = "Document rendered: " + (handed[-1].partition("=")[2] if handed else files[0])
        rendered = None
        while rendered is None and time.monotonic() < end and run.proc.poll() is None:
            rendered = next((t for t, line in list(run.lines) if line.startswith(last)), None)
            time.sleep(0.05)
        if rendered is None:
            result["error"] = "the last document never rendered"
            return result
        # What the burst cost: the tree's CPU from the first later start to the last document's
        # line, and how long that line came after the last hand-over was heard.
        heard = [t for t, line in list(run.lines) if line.startswith("Instance message:")]
        result["handover_to_rendered"] = rendered - heard[-1] if heard else None
        tabling[0] = False
        pids = tree(run.proc.pid)
        seen, threads0 = time.monotonic(), thread_seconds(pids)
        result["rendered_after_handover"] = (seen - run.t0) - rendered
        earlier = [(t, table) for t, table in list(tables) if t <= rendered]
        if earlier:
            seen, threads0 = run.t0 + earlier[-1][0], earlier[-1][1]
        # The tree's CPU at the line, between the samples on either side of it.
        samples = list(run.samples)
        before = [(t, c) for t, c in samples if t <= rendered]
        after = [(t, c) for t, c in samples if t > rendered]
        if before and after and after[0][0] > before[-1][0]:
            (ta, ca), (tb_, cb_) = before[-1], after[0]
            t0, c0 = run.t0 + rendered, ca + (cb_ - ca) * (rendered - ta) / (tb_ - ta)
        elif before:
            t0, c0 = run.t0 + before[-1][0], before[-1][1]
        else:
            t0, c0 = seen, run.cpu.read()
        result["burst_cpu"] = c0 - burst_cpu
        result["burst_seconds"] = (t0 - run.t0) - burst_began
        # The tree's CPU in each 10 s after the line, in percent of a core: when the work lands.
        timeline, (tb, cb) = [], (t0, c0)
        # Who worked in each 10 s: the first window's thread table is the one read at `seen`.
        by_10s, table_b = [], threads0

        def wait_until(moment):
            nonlocal tb, cb, table_b
            while time.monotonic() < moment:
                time.sleep(min(0.5, max(0.0, moment - time.monotonic())))
                if time.monotonic() - tb >= 10.0:
                    t, c = time.monotonic(), run.cpu.read()
                    table = thread_seconds(tree(run.proc.pid))
                    timeline.append(round(100 * (c - cb) / (t - tb), 1))
                    by_10s.append({"processes": busiest_processes(table_b, table, t - tb),
                                   "threads": busiest_threads(table_b, table, t - tb, top=8)})
                    tb, cb, table_b = t, c, table

        wait_until(t0 + 30.0)
        pids = tree(run.proc.pid)
        t1, c1, threads1 = time.monotonic(), run.cpu.read(), thread_seconds(pids)
        result["cpu30_percent"] = 100 * (c1 - c0) / (t1 - t0)
        result["threads30"] = busiest_threads(threads0, threads1, t1 - seen, top=10)
        result["processes30"] = busiest_processes(threads0, threads1, t1 - seen)
        wait_until(t1 + later)
        pids = tree(run.proc.pid)
        t2, c2, threads2 = time.monotonic(), run.cpu.read(), thread_seconds(pids)
        result["cpu_by_10s"] = timeline
        # The first 30 s second by second (percent of a core), from the 100 ms samples.
        samples = list(run.samples)
        by_second = []
        for i in range(30):
            a = [c for t, c in samples if t <= (t0 - run.t0) + i]
            b = [c for t, c in samples if t <= (t0 - run.t0) + i + 1]
            if a and b:
                by_second.append(round(100 * (b[-1] - a[-1]), 1))
        result["cpu_first30_by_1s"] = by_second
        result["by_10s"] = by_10s
        result["cpu_later_percent"] = 100 * (c2 - c1) / (t2 - t1)
        result["threads_later"] = busiest_threads(threads1, threads2, t2 - t1)
        rss, pss, n = memory(pids)
        result.update(rss=rss, pss=pss, processes=n)
    finally:
        run.stop()
        shutil.rmtree(home, ignore_errors=True)
        # IDLE_LOG=path keeps the program's log of the run (seconds since launch, line), appended.
        if os.environ.get("IDLE_LOG"):
            with open(os.environ["IDLE_LOG"], "a") as f:
                f.write(f"==== {quendrel} idle{count}\n")
                f.writelines(f"{t:9.3f} {line}\n" for t, line in list(run.lines))
    return result


def burst(quendrel, document, display, characters=101, delay_ms=100, watch=20.0):
    """Types a burst into the source pane of a long document (side-by-side view) and reports when
    the process tree last did work after the last key: the preview is complete by then (the rest
    is the editor's own one-second pause before it reports a change, and the update itself)."""
    home, env = private_env(display)
    folder = os.path.join(env["XDG_CONFIG_HOME"], "com.tarveshdarevirazuruza.quendrel")
    os.makedirs(folder)
    with open(os.path.join(folder, "settings.json"), "w") as f:
        json.dump({"defaultView": "2"}, f)
    run = Launch([quendrel, document], env, {"rendered": "Document rendered"})
    result = {"kind": "burst"}
    try:
        run.wait_mapped()
        run.wait_mark("rendered", 120)
        run.wait_settled(timeout=120)
        window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(run.proc.pid)], env=env,
                                capture_output=True, text=True).stdout.split()[0]
        geometry = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window], env=env,
                                  capture_output=True, text=True).stdout
        g = dict(line.split("=") for line in geometry.split())
        x = int(g["X"]) + 200 + (int(g["WIDTH"]) - 200) * 3 // 4
        y = int(g["Y"]) + int(g["HEIGHT"]) // 2
        subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env)
        subprocess.run(["xdotool", "key", "ctrl+Home", "Return", "Up"], env=env)
        time.sleep(1.5)
        text = ("typing burst " * 20)[:characters]
        samples = []
        typer = subprocess.Popen(["xdotool", "type", "--delay", str(delay_ms), text], env=env)
        while typer.poll() is None:
            samples.append((time.monotonic(), run.cpu.read()))
            time.sleep(0.1)
        last_key = time.monotonic()
        end = last_key + watch
        while time.monotonic() < end:
            samples.append((time.monotonic(), run.cpu.read()))
            time.sleep(0.1)
        busy = [b for (a, ca), (b, cb) in zip(samples, samples[1:]) if (cb - ca) > 0.05 * (b - a)]
        after = [t for t in busy if t > last_key]
        result["last_work_after_last_key"] = (max(after) - last_key) if after else 0.0
        shot = os.environ.get("BURST_SHOT")
        if shot:
            subprocess.run(["/usr/bin/import", "-display", display, "-window", "root", shot], env=env)
    finally:
        run.stop()
        shutil.rmtree(home, ignore_errors=True)
    return result


KEYS = ("mapped", "startup", "rendered", "complete", "quiet", "quiet_after", "cpu_quiet", "settled", "cpu_settled",
        "rss", "pss", "processes", "cpu_total", "cpu_percent", "cpu30_percent", "cpu_later_percent", "opened",
        "burst_cpu", "burst_seconds", "handover_to_rendered",
        "last_work_after_last_key")


def spread(values):
    return f"{statistics.median(values):.2f} ({min(values):.2f}-{max(values):.2f})"


def summarize(results, offscreen=False):
    print("\nmedians (min-max) over rounds (seconds, MB)")
    kinds = []
    for r in results:
        if r["kind"] not in kinds:
            kinds.append(r["kind"])
    for kind in kinds:
        rows = [r for r in results if r["kind"] == kind]
        line = [kind.ljust(18)]
        for key in KEYS:
            values = [r[key] for r in rows if r.get(key) is not None]
            if values:
                line.append(f"{key}={spread(values)}")
        print(" ".join(line))

    for kind in kinds:
        rows = [r["steps"] for r in results if r["kind"] == kind and r.get("steps")]
        if not rows:
            continue
        print(f"\ntimeline of {kind}: seconds from launch, median (min-max) over {len(rows)} rounds")
        names = sorted({name for row in rows for name in row},
                       key=lambda name: statistics.median([row[name] for row in rows if name in row]))
        for name in names:
            print(f"  {name.ljust(28)} {spread([row[name] for row in rows if name in row])}")

    def value(kind, key, round_index):
        for r in results:
            if r["kind"] == kind and r.get("round") == round_index:
                return r.get(key)
        return None

    rounds = sorted({r["round"] for r in results if "round" in r})

    def ratio(line, kind, key, anchor, anchor_key, divisor=1.0, target=None):
        """Each round's ratio of kind's key to anchor's anchor_key (divided by divisor)."""
        ratios = []
        for i in rounds:
            a, b = value(kind, key, i), value(anchor, anchor_key, i)
            if a is not None and b:
                ratios.append(a / (b / divisor))
        if not ratios:
            return
        met = "" if target is None else (" met" if max(ratios) <= target else
                                         f" NOT met in {sum(1 for x in ratios if x > target)} of {len(ratios)} rounds")
        each = ", ".join(f"{x:.2f}" for x in ratios)
        print(f"  {line}: {spread(ratios)} x{'' if target is None else f' (target <= {target}, every round)'}{met}"
              f"; by round: {each}")

    print("\nratios, round by round (median (min-max))")
    for program in ("quendrel", "before"):
        if not any(r["kind"].startswith(program) for r in results):
            continue
        print(f"{program}:")
        quiet = [value(f"{program}-10k", "quiet_after", i) for i in rounds]
        quiet = [q for q in quiet if q is not None]
        if quiet:
            print(f"  10 KB rendered -> quiet: {spread(quiet)} s (target <= 1 s)"
                  f"{' met' if max(quiet) <= 1.0 else ' NOT met in some rounds'}")
        # The bound: 1.5 x offscreen, 1.0 x under X.
        ratio("10 KB launch -> rendered / bare launch -> loadFinished", f"{program}-10k", "rendered", "bare",
              "rendered", target=1.5 if offscreen else 1.0)
        for size in SIZES:
            ratio(f"{size} CPU launch -> quiet / ghostwriter's", f"{program}-{size}", "cpu_quiet", f"ghostwriter-{size}",
                  "cpu_quiet", target=1.0)
            ratio(f"{size} CPU launch -> settled / ghostwriter's", f"{program}-{size}", "cpu_settled",
                  f"ghostwriter-{size}", "cpu_settled")
            ratio(f"{size} PSS / ghostwriter's", f"{program}-{size}", "pss", f"ghostwriter-{size}", "pss")
            ratio(f"{size} launch -> complete / ghostwriter launch -> settled", f"{program}-{size}", "complete",
                  f"ghostwriter-{size}", "settled")
        ratio("1 MB launch -> complete / (ghostwriter launch -> settled / 3)", f"{program}-1m", "complete",
              "ghostwriter-1m", "settled", divisor=3.0, target=1.0)
        ratio("5 MB launch -> complete / (ghostwriter launch -> settled / 6)", f"{program}-5m", "complete",
              "ghostwriter-5m", "settled", divisor=6.0, target=1.0)
    if any(r["kind"].startswith("before") for r in results):
        print("now / before:")
        for size in SIZES:
            for key in ("rendered", "complete", "quiet_after", "cpu_quiet", "cpu_settled"):
                ratio(f"{size} {key}", f"quendrel-{size}", key, f"before-{size}", key)



def start_display(display):
    """Starts Xvfb on display unless a server answers there; gives the process to end, or None."""
    if subprocess.run(["xdpyinfo", "-display", display], capture_output=True).returncode == 0:
        return None
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1600x1000x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return xvfb

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--display", default=":134")
    parser.add_argument("--no-peer", action="store_true")
    parser.add_argument("--idle", default="", help="documents for the idle cases, comma-separated (e.g. 1,100)")
    parser.add_argument("--only", default="", help="comma-separated kinds")
    parser.add_argument("--baseline", default="", help="another build of the program, run as 'before-*'")
    parser.add_argument("--burst", type=int, default=0, help="typing bursts in the 1 MB document")
    parser.add_argument("--json", default="")
    parser.add_argument("--offscreen", action="store_true", help="Qt's offscreen platform for every program")
    parser.add_argument("--timeline", action="store_true", help="log and summarise the start-up steps")
    parser.add_argument("--cpus", default="", help="pin every launch to these cores (taskset -c), e.g. 6,7")
    parser.add_argument("--sizes", default="10k,1m,5m", help="documents opened, comma-separated (10k, 1m, 5m, 20m)")
    args = parser.parse_args()

    quendrel = os.path.join(args.build, "quendrel")
    bare = os.path.join(args.build, "bare_web_window")
    writer = os.path.join(args.build, "write_sample")
    xvfb = start_display(args.display)
    docs = tempfile.mkdtemp(prefix="q34docs-")
    known = {"10k": 10 * 1024, "1m": 1024 * 1024, "5m": 5 * 1024 * 1024, "20m": 20 * 1024 * 1024}
    sizes = {name: known[name] for name in args.sizes.split(",") if name}
    for name, size in sizes.items():
        subprocess.run([writer, str(size), os.path.join(docs, name + ".md")], check=True)
    cases = [("bare", [bare])]
    cases.append(("quendrel-nodoc", [quendrel]))
    for name in sizes:
        cases.append((f"quendrel-{name}", [quendrel, os.path.join(docs, name + ".md")]))
        if not args.no_peer and shutil.which("ghostwriter"):
            cases.append((f"ghostwriter-{name}", ["ghostwriter", os.path.join(docs, name + ".md")]))
    if args.baseline:
        before = os.path.join(args.baseline, "quendrel")
        cases.append(("before-nodoc", [before]))
        for name in sizes:
            cases.append((f"before-{name}", [before, os.path.join(docs, name + ".md")]))
    if args.only:
        wanted = args.only.split(",")
        cases = [c for c in cases if c[0] in wanted]
    if args.cpus:
        cases = [(kind, ["taskset", "-c", args.cpus] + argv) for kind, argv in cases]

    results = []
    try:
        for round_index in range(args.rounds if cases else 0):
            # Each round starts one case further on, so that no case always follows the same one
            # (a peer's long run, say, whose machine-wide after-effects the next launch would meet).
            shift = round_index % len(cases)
            for kind, argv in cases[shift:] + cases[:shift]:
                r = measure(kind, argv, args.display, offscreen=args.offscreen, timeline=args.timeline)
                r["round"] = round_index
                results.append(r)
                print(json.dumps(r), flush=True)
        for _ in range(args.burst):
            r = burst(quendrel, os.path.join(docs, "1m.md"), args.display)
            results.append(r)
            print(json.dumps(r), flush=True)
        counts = [int(n) for n in args.idle.split(",") if n.strip()]
        if counts:
            folder = os.path.join(docs, "many")
            os.makedirs(folder)
            for i in range(max(counts)):
                subprocess.run([writer, "2048", os.path.join(folder, f"doc{i:03d}.md")], check=True)
            programs = [("", quendrel)]
            if args.baseline:
                programs.append(("before-", os.path.join(args.baseline, "quendrel")))
            pin = ["taskset", "-c", args.cpus] if args.cpus else []
            # The idle cases run once per round too, the builds in turn, each round starting with
            # the other one.
            for round_index in range(args.rounds):
                for count in counts:
                    shift = round_index % len(programs)
                    for prefix, program in programs[shift:] + programs[:shift]:
                        r = idle_many(program, folder, args.display, count, pin=pin)
                        r["kind"] = prefix + r["kind"]
                        r["round"] = round_index
                        results.append(r)
                        print(json.dumps(r), flush=True)
    finally:
        shutil.rmtree(docs, ignore_errors=True)
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    summarize(results, args.offscreen)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)


if __name__ == "__main__":
    sys.exit(main())
