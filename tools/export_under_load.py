#!/usr/bin/env python3
"""A Visual export of a 1 MB document on a busy machine against the same on an idle one, as a user
sees it: the real program is launched with the document under Xvfb, pinned to two cores (taskset);
once the document is complete its source segment is clicked, and once the program has gone quiet
the editor is clicked and 100 keys are typed (--words); then File > Export > Visual HTML (or Visual PDF) is
chosen from the keyboard. The time runs from the key that chooses the entry to the moment the
export's file dialog is mapped ("Save HTML", "Save PDF"). With --pdf the dialog is answered with a
file, and the time to the whole file is measured too. Each round runs the export on the idle
machine and with eight busy loops pinned to the program's two cores (a compile beside it keeps them
so), in turns; the summary gives each case's median and each round's ratio busy/idle. Eight loops
on two cores leave the program a fifth of them: a fair share is about five times the idle time.

Every exported file is read back: it must hold the keys typed before the export.

Needs xdotool. Usage: tools/export_under_load.py [--build build] [--rounds 3] [--display :32]
[--cpus 6,7] [--pdf] [--baseline other/build] [--timeout 240] [--words 10]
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

TYPED = "exportkey"


def write_document(path, size=1024 * 1024):
    """A document of about size bytes of the kinds of block a long note has (as typing_lag.sh's)."""
    parts, total, n = [], 0, 0
    while total < size:
        n += 1
        section = (f"## Section {n}\n\nSome *text* with a [link](https://example.org/{n}) and `code`.\n\n"
                   f"- item one\n- item two\n\n| a | b |\n|---|---|\n| {n} | x |\n\n"
                   f"```js\nconst v{n} = {n};\n```\n\n")
        parts.append(section)
        total += len(section)
    with open(path, "w") as f:
        f.write("# Sample\n\nThe first paragraph.\n\n" + "".join(parts))


def xdo(display, *args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True,
                          env=dict(os.environ, DISPLAY=display)).stdout


def window_named(display, name):
    """The window of that exact title, if one is mapped."""
    found = xdo(display, "search", "--onlyvisible", "--name", f"^{name}$").split()
    return found[0] if found else None


def client_origin(display, pid, timeout=30.0):
    """Where the program's main window's client area lies on the screen. A window manager frames
    the window, and xdotool's geometry counts the frame twice: xwininfo reads it as the server has it."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        for window in xdo(display, "search", "--onlyvisible", "--pid", str(pid)).split():
            info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True,
                                  env=dict(os.environ, DISPLAY=display)).stdout
            values = {}
            for line in info.splitlines():
                if ":" in line:
                    key, value = line.split(":", 1)
                    values[key.strip()] = value.strip()
            if int(values.get("Width", 0)) > 200:
                return int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        time.sleep(0.1)
    return None


def until(condition, timeout, step=0.05):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = condition()
        if value:
            return value
        time.sleep(step)
    return None


def quiet(cpu, timeout=120.0, budget=0.05):
    """Waits for the first second in which the process tree used less than budget seconds."""
    end = time.monotonic() + timeout
    last = cpu.read()
    while time.monotonic() < end:
        time.sleep(1.0)
        now = cpu.read()
        if now - last < budget:
            return True
        last = now
    return False


def busy_loops(cpus, count=8):
    return [subprocess.Popen(["taskset", "-c", cpus, "sh", "-c", "while :; do :; done"]) for _ in range(count)]


def end_all(processes):
    for p in processes:
        p.kill()
    for p in processes:
        p.wait()


def export_once(quendrel, document, display, cpus, loaded, pdf, timeout, words=10):
    home, env = launch_bench.private_env(display)
    env["QT_FORCE_STDERR_LOGGING"] = "1"
    out_folder = tempfile.mkdtemp(prefix="export-out-")
    proc = subprocess.Popen(["taskset", "-c", cpus, quendrel, document], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    marks = {}
    complete = threading.Event()

    def read():
        for line in proc.stderr:
            if line.startswith("Document complete"):
                complete.set()

    threading.Thread(target=read, daemon=True).start()
    loops = []
    result = {"case": "busy" if loaded else "idle"}
    try:
        if not complete.wait(180):
            result["error"] = "the document never completed"
            return result
        origin = client_origin(display, proc.pid)
        if origin is None:
            result["error"] = "no window"
            return result
        x, y = origin
        cpu = launch_bench.TreeCpu(proc.pid)
        quiet(cpu)
        xdo(display, "mousemove", str(x + first_switch.SOURCE_SEGMENT[0]), str(y + first_switch.SOURCE_SEGMENT[1]),
            "click", "1")
        quiet(cpu)
        px, py, pw, ph = first_switch.PANE
        # At the end of the first line of the text, the heading.
        xdo(display, "mousemove", str(x + px + pw // 2), str(y + py + 12), "click", "1")
        xdo(display, "key", "End")
        if loaded:
            loops = busy_loops(cpus)
        if words:
            xdo(display, "type", "--delay", "20", (TYPED + " ") * words)
        # File's last entries are Export, Git and Exit; Export's first is Visual PDF, its last
        # Visual HTML (counted from the ends: Save is enabled or not).
        xdo(display, "key", "alt+f")
        for _ in range(3):
            xdo(display, "key", "Up")
        xdo(display, "key", "Right")
        if not pdf:
            xdo(display, "key", "Up")
        t0 = time.monotonic()
        xdo(display, "key", "Return")
        title = "Save PDF" if pdf else "Save HTML"
        dialog = until(lambda: window_named(display, title), timeout)
        if not dialog:
            result["error"] = f"no dialog within {timeout} s"
            return result
        result["dialog_s"] = round(time.monotonic() - t0, 2)
        target = os.path.join(out_folder, "exported." + ("pdf" if pdf else "html"))
        xdo(display, "windowactivate", "--sync", dialog)
        xdo(display, "key", "ctrl+a")
        xdo(display, "type", target)
        chosen = time.monotonic()
        xdo(display, "key", "Return")

        def whole():
            try:
                with open(target, "rb") as f:
                    data = f.read()
            except OSError:
                return None
            return data if (not pdf or data.rstrip().endswith(b"%%EOF")) else None

        data = until(whole, timeout, 0.2)
        if data is None:
            result["error"] = f"no file within {timeout} s"
            return result
        result["file_s"] = round(time.monotonic() - chosen, 2)
        if pdf:
            text = subprocess.run(["pdftotext", target, "-"], capture_output=True, text=True).stdout
        else:
            text = data.decode("utf-8", "replace")
        if words:
            result["keys_in_file"] = text.count(TYPED)
        return result
    finally:
        end_all(loops)
        proc.terminate()
        try:
            proc.wait(15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(out_folder, ignore_errors=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(launch_bench.ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--display", default=":32")
    parser.add_argument("--cpus", default="6,7", help="the program's two cores, which the loops share")
    parser.add_argument("--pdf", action="store_true", help="Visual PDF in place of Visual HTML")
    parser.add_argument("--baseline", default="", help="another build of the program, run as 'before'")
    parser.add_argument("--timeout", type=float, default=240.0)
    parser.add_argument("--words", type=int, default=10,
                        help="words of ten keys typed before the export (0: none, the export alone)")
    args = parser.parse_args()

    xvfb = launch_bench.start_display(args.display)
    openbox = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=args.display),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if shutil.which("openbox") else None
    docs = tempfile.mkdtemp(prefix="export-load-")
    document = os.path.join(docs, "large.md")
    write_document(document)
    builds = [("after", args.build)] + ([("before", args.baseline)] if args.baseline else [])
    results = []
    try:
        for round_index in range(args.rounds):
            cases = [(name, loaded) for name, _ in builds for loaded in (False, True)]
            shift = round_index % len(cases)
            for build_name, loaded in cases[shift:] + cases[:shift]:
                r = export_once(os.path.join(dict(builds)[build_name], "quendrel"), document, args.display,
                                args.cpus, loaded, args.pdf, args.timeout, args.words)
                r.update(build=build_name, round=round_index)
                results.append(r)
                print(r, flush=True)
    finally:
        shutil.rmtree(docs, ignore_errors=True)
        if openbox:
            openbox.terminate()
            openbox.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    print(f"\nVisual {'PDF' if args.pdf else 'HTML'} export of a 1 MB document, seconds from the click to the dialog"
          + (" (and from the chosen path to the whole file)" if args.pdf else ""))
    for build_name, _ in builds:
        for key in ("dialog_s", "file_s") if args.pdf else ("dialog_s",):
            per = {}
            for case in ("idle", "busy"):
                per[case] = [r.get(key) for r in results if r["build"] == build_name and r["case"] == case]
            ratios = [round(b / i, 1) if b is not None and i else None for i, b in zip(per["idle"], per["busy"])]
            medians = {c: round(statistics.median([v for v in vs if v is not None]), 2)
                       if any(v is not None for v in vs) else None for c, vs in per.items()}
            print(f"  {build_name:7s} {key:9s} idle {per['idle']} busy {per['busy']}  "
                  f"medians {medians['idle']} / {medians['busy']}  ratios busy/idle per round {ratios}")
    missing = [r for r in results if r.get("keys_in_file") is not None and r["keys_in_file"] < args.words]
    for r in missing:
        print(f"  {r['build']} round {r['round']} {r['case']}: the file holds {r['keys_in_file']} of {args.words} "
              "typed words")


if __name__ == "__main__":
    sys.exit(main())
