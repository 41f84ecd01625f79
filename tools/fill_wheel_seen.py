#!/usr/bin/env python3
"""What a user sees of the wheel while a long document fills: the real program is launched with a
document (5 MB unless told), and from the log line "Document rendered" until a few seconds after
"Document complete" the wheel is turned one notch down over the document's pane, again and again;
for each notch the time runs from the notch (the start of the xdotool call that makes it) to the
first change of the pane's pixels against a picture taken just before it (bench/screen_watch with
SCREEN_WATCH_BUTTON=5, on a core of its own). A notch that moves nothing before the pane has stood
still for a second and a half counts as "none". The notches after "Document complete" are the
reference: the same measure on the finished, quiet page. fill_input times the page's own handling
of each notch; this is the screen's side of it.

Needs the benchmark helpers (cmake -DQUENDREL_BUILD_BENCHMARKS=ON: screen_watch, write_sample) and
xdotool. Usage: tools/fill_wheel_seen.py [--rounds 2] [--bytes 5242880] [--display :173]
[--cpus 6,7] [--watch-cpu 5] [--build build]
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import first_switch  # noqa: E402
import launch_bench  # noqa: E402

AFTER_COMPLETE_S = 3.0


def one_round(build, document, display, cpus, watch_cpu):
    home, env = launch_bench.private_env(display)
    env.pop("QUENDREL_STARTUP_TIMES", None)
    pin = ["taskset", "-c", cpus] if cpus else []
    watch_pin = ["taskset", "-c", watch_cpu] if watch_cpu else []
    t0 = time.monotonic()
    proc = subprocess.Popen(pin + [os.path.join(build, "quendrel"), document], env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    marks = {}

    def read():
        for line in proc.stderr:
            for key, text in (("rendered", "Document rendered"), ("complete", "Document complete")):
                if key not in marks and line.startswith(text):
                    marks[key] = time.monotonic() - t0

    threading.Thread(target=read, daemon=True).start()

    def watcher():
        watch = subprocess.Popen(watch_pin + [os.path.join(build, "screen_watch")], stdin=subprocess.PIPE,
                                 stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                 env=dict(env, QT_QPA_PLATFORM="xcb", SCREEN_WATCH_BUTTON="5"))
        watch.stdout.readline()
        return watch

    notches = []
    watch = None
    try:
        end = time.monotonic() + 120
        while "rendered" not in marks and time.monotonic() < end and proc.poll() is None:
            time.sleep(0.01)
        if "rendered" not in marks:
            return {"error": "the document never rendered"}
        x, y, _, _ = first_switch.window_of(proc.pid, display)
        px, py, pw, ph = first_switch.PANE
        watch = watcher()
        while time.monotonic() < end:
            now = time.monotonic() - t0
            if "complete" in marks and now > marks["complete"] + AFTER_COMPLETE_S:
                break
            watch.stdin.write(f"{x + px} {y + py} {pw} {ph} {x + px + pw // 2} {y + py + ph // 2}\n")
            watch.stdin.flush()
            answer = watch.stdout.readline().split()
            watch.wait()
            values = dict(zip(answer[::2], answer[1::2]))
            change = int(values.get("first_change", -1))
            notches.append({"at": round(now - marks.get("complete", float("inf")), 2) if "complete" in marks else None,
                            "since_rendered": round(now - marks["rendered"], 2),
                            "seen_ms": change if change >= 0 else None})
            watch = watcher()
        return {"rendered": marks.get("rendered"), "complete": marks.get("complete"), "notches": notches}
    finally:
        first_switch.end_launch(proc, watch, home)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(launch_bench.ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("--bytes", type=int, default=5 * 1024 * 1024)
    parser.add_argument("--display", default=":173")
    parser.add_argument("--cpus", default="")
    parser.add_argument("--watch-cpu", default="")
    args = parser.parse_args()
    launch_bench.start_display(args.display)
    folder = tempfile.mkdtemp(prefix="fill-wheel-")
    try:
        document = os.path.join(folder, "long.md")
        subprocess.run([os.path.join(args.build, "write_sample"), str(args.bytes), document], check=True)
        for round_ in range(args.rounds):
            result = one_round(args.build, document, args.display, args.cpus, args.watch_cpu)
            if "error" in result:
                print(f"round {round_}: {result['error']}")
                continue
            filling = [n for n in result["notches"] if n["at"] is None or n["at"] < 0]
            seen = [n["seen_ms"] for n in filling if n["seen_ms"] is not None]
            print(f"round {round_}: rendered {result['rendered']:.2f} s, complete {result['complete'] or 0:.2f} s")
            for n in result["notches"]:
                where = "filling" if n["at"] is None or n["at"] < 0 else f"{n['at']:+.2f} s from complete"
                print(f"  notch {n['since_rendered']:6.2f} s after rendered ({where}): "
                      f"{'none' if n['seen_ms'] is None else str(n['seen_ms']) + ' ms'}")
            quiet = [n["seen_ms"] for n in result["notches"] if n["at"] is not None and n["at"] >= 0
                     and n["seen_ms"] is not None]
            if filling:
                within = sum(1 for s in seen if s <= 100)
                median = statistics.median(seen) if seen else None
                print(f"  while filling: {len(filling)} notches, moved the pane {len(seen)}, within 100 ms {within}, "
                      f"median of those that moved {median} ms; after complete: median "
                      f"{statistics.median(quiet) if quiet else None} ms")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
