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

With --stop S the renderer of the editor's page is stopped (SIGSTOP) for S seconds from --stop-at
seconds into the typing, as a busy or swapping machine stops it, and the export is chosen as soon
as the keys are typed. The export then ends in its dialog or in a message (the message's window is
named in the result); --kind print chooses File > Print > Visual, whose dialog is "Print". --size
sets the document's size (10k, 1m) and --loads the numbers of busy loops to run the export beside
(0 is the idle machine).

Needs xdotool. Usage: tools/export_under_load.py [--build build] [--rounds 3] [--display :32]
[--cpus 6,7] [--kind html|pdf|print] [--baseline other/build] [--timeout 240] [--words 10]
[--size 1m] [--stop 5] [--stop-at 0.3] [--loads 0,8]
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


def renderers(pid):
    """The engine's renderer processes of the program, by process id: the children of its first
    zygote (the engine's processes all show the zygote's command line) that are no zygote's."""
    table = launch_bench.children_of()
    zygotes = [p for p in table.get(pid, []) if b"--type=zygote" in cmdline(p)]
    found = []
    for zygote in zygotes:
        for child in table.get(zygote, []):
            if not table.get(child):
                found.append(child)
    return found


def cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read()
    except OSError:
        return b""


def renderer_cpu(pid):
    """The processor ticks a process has used; 0 once it is gone."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return int(fields[11]) + int(fields[12])
    except (OSError, IndexError, ValueError):
        return 0


def program_windows(display, pid):
    """The names of the program's mapped windows."""
    names = []
    for window in xdo(display, "search", "--onlyvisible", "--pid", str(pid)).split():
        names.append(xdo(display, "getwindowname", window).strip())
    return names


def busy_loops(cpus, count=8):
    return [subprocess.Popen(["taskset", "-c", cpus, "sh", "-c", "while :; do :; done"]) for _ in range(count)]


def end_all(processes):
    for p in processes:
        p.kill()
    for p in processes:
        p.wait()


def export_once(quendrel, document, display, cpus, loops_count, kind, timeout, words=10, stop=0.0, stop_at=0.3,
                wait=0.0, stop_which="editor", view="rendered"):
    home, env = launch_bench.private_env(display)
    if view == "source":
        # The document opens in its source: its rendered page is made only when something needs it.
        folder = os.path.join(env["XDG_CONFIG_HOME"], "com.tarveshdarevirazuruza.quendrel")
        os.makedirs(folder)
        with open(os.path.join(folder, "settings.json"), "w") as f:
            json.dump({"defaultView": "1"}, f)
    env["QT_FORCE_STDERR_LOGGING"] = "1"
    out_folder = tempfile.mkdtemp(prefix="export-out-")
    proc = subprocess.Popen(["taskset", "-c", cpus, quendrel, document], env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    complete = threading.Event()
    log = []

    def read():
        for line in proc.stderr:
            log.append(line.rstrip())
            if line.startswith("Document complete") or (view == "source" and line.startswith("Start-up done")):
                complete.set()

    threading.Thread(target=read, daemon=True).start()
    loops = []
    stopped = []
    result = {"case": f"{loops_count} loops"}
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
        # The editor's page is in a renderer of its own: the one that works for the switch to the
        # source and the keys typed there.
        work_before = {p: renderer_cpu(p) for p in renderers(proc.pid)}
        if view != "source":
            xdo(display, "mousemove", str(x + first_switch.SOURCE_SEGMENT[0]),
                str(y + first_switch.SOURCE_SEGMENT[1]), "click", "1")
        quiet(cpu)
        time.sleep(wait)
        px, py, pw, ph = first_switch.PANE
        # At the end of the first line of the text, the heading.
        xdo(display, "mousemove", str(x + px + pw // 2), str(y + py + 12), "click", "1")
        xdo(display, "key", "End")
        main_windows = set(program_windows(display, proc.pid))
        if loops_count:
            loops = busy_loops(cpus, loops_count)
        stopper = None
        if stop > 0:
            result["renderers"] = len(work_before)

            def hold():
                time.sleep(stop_at)
                work = {p: renderer_cpu(p) - work_before.get(p, 0) for p in renderers(proc.pid)}
                came = [max(work, key=work.get)] if work else []
                if stop_which == "rendered":
                    came = [p for p in work if p not in came]
                elif stop_which == "both":
                    came = list(work)
                result["stopped"] = came
                for p in came:
                    os.kill(p, signal.SIGSTOP)
                    stopped.append(p)
                time.sleep(stop)
                for p in came:
                    os.kill(p, signal.SIGCONT)
                stopped.clear()

            stopper = threading.Thread(target=hold, daemon=True)
            stopper.start()
        if words:
            xdo(display, "type", "--delay", "20", (TYPED + " ") * words)
        # File's last entries are Exit, Git, Export and Print; Export's first is Visual PDF, its
        # last Visual HTML; Print's first is Visual (counted from the ends: Save is enabled or not).
        xdo(display, "key", "alt+f")
        for _ in range(4 if kind == "print" else 3):
            xdo(display, "key", "Up")
        xdo(display, "key", "Right")
        if kind == "html":
            xdo(display, "key", "Up")
        t0 = time.monotonic()
        xdo(display, "key", "Return")
        title = {"html": "Save HTML", "pdf": "Save PDF", "print": "Print"}[kind]

        def ended():
            names = [n for n in program_windows(display, proc.pid) if n not in main_windows]
            if title in names:
                return ("dialog", title)
            # A message about the document is titled with its name.
            return ("message", os.path.basename(document)) if os.path.basename(document) in names else None

        outcome = until(ended, timeout)
        if not outcome:
            result["error"] = f"neither dialog nor message within {timeout} s"
            return result
        result["s"] = round(time.monotonic() - t0, 2)
        if outcome[0] == "message":
            result["message"] = outcome[1]
            return result
        result["dialog_s"] = result["s"]
        dialog = window_named(display, title)
        target = os.path.join(out_folder, "exported." + ("html" if kind == "html" else "pdf"))
        xdo(display, "windowactivate", "--sync", dialog)
        if kind == "print":
            # The print dialog is cancelled: the files of the exports are read back.
            xdo(display, "key", "Escape")
            return result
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
            return data if (kind == "html" or data.rstrip().endswith(b"%%EOF")) else None

        data = until(whole, timeout, 0.2)
        if data is None:
            result["error"] = f"no file within {timeout} s"
            return result
        result["file_s"] = round(time.monotonic() - chosen, 2)
        if kind != "html":
            text = subprocess.run(["pdftotext", target, "-"], capture_output=True, text=True).stdout
        else:
            text = data.decode("utf-8", "replace")
        if words:
            result["keys_in_file"] = text.count(TYPED)
        return result
    finally:
        result["log"] = log
        for p in stopped:
            os.kill(p, signal.SIGCONT)
        end_all(loops)
        proc.terminate()
        try:
            proc.wait(15)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        shutil.rmtree(home, ignore_errors=True)
        shutil.rmtree(out_folder, ignore_errors=True)


def size_of(text):
    text = text.lower()
    scale = {"k": 1024, "m": 1024 * 1024}.get(text[-1:], 1)
    return int(float(text.rstrip("km")) * scale)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(launch_bench.ROOT, "build"))
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--display", default=":32")
    parser.add_argument("--cpus", default="6,7", help="the program's two cores, which the loops share")
    parser.add_argument("--kind", choices=("html", "pdf", "print"), default="html")
    parser.add_argument("--pdf", action="store_true", help="Visual PDF in place of Visual HTML (--kind pdf)")
    parser.add_argument("--baseline", default="", help="another build of the program, run as 'before'")
    parser.add_argument("--timeout", type=float, default=240.0)
    parser.add_argument("--words", type=int, default=10,
                        help="words of ten keys typed before the export (0: none, the export alone)")
    parser.add_argument("--size", default="1m", help="the document's size (10k, 1m)")
    parser.add_argument("--stop", type=float, default=0.0,
                        help="seconds the editor's renderer is stopped while the keys are typed (0: never)")
    parser.add_argument("--view", choices=("rendered", "source"), default="rendered",
                        help="the view the document opens in (the source is then shown by its segment)")
    parser.add_argument("--stop-which", choices=("editor", "rendered", "both"), default="editor",
                        help="the renderer stopped: the editor's, the rendered page's, or every one")
    parser.add_argument("--stop-at", type=float, default=0.3, help="seconds into the typing the stop begins")
    parser.add_argument("--wait", type=float, default=0.0,
                        help="seconds from the source's showing (and the program's going quiet) to the typing")
    parser.add_argument("--log", action="store_true", help="each run's program log goes with its result")
    parser.add_argument("--loads", default="0,8", help="numbers of busy loops beside the program, in turns")
    args = parser.parse_args()
    kind = "pdf" if args.pdf else args.kind
    loads = [int(n) for n in args.loads.split(",")]

    xvfb = launch_bench.start_display(args.display)
    openbox = subprocess.Popen(["openbox"], env=dict(os.environ, DISPLAY=args.display),
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL) if shutil.which("openbox") else None
    docs = tempfile.mkdtemp(prefix="export-load-")
    document = os.path.join(docs, "doc.md")
    write_document(document, size_of(args.size))
    builds = [("after", args.build)] + ([("before", args.baseline)] if args.baseline else [])
    results = []
    try:
        for round_index in range(args.rounds):
            cases = [(name, n) for name, _ in builds for n in loads]
            shift = round_index % len(cases)
            for build_name, n in cases[shift:] + cases[:shift]:
                r = export_once(os.path.join(dict(builds)[build_name], "quendrel"), document, args.display,
                                args.cpus, n, kind, args.timeout, args.words, args.stop, args.stop_at, args.wait, args.stop_which, args.view)
                log = r.pop("log", [])
                r.update(build=build_name, round=round_index)
                results.append(r)
                print(r, flush=True)
                if args.log:
                    print("\n".join("    " + line for line in log), flush=True)
    finally:
        shutil.rmtree(docs, ignore_errors=True)
        if openbox:
            openbox.terminate()
            openbox.wait()
        if xvfb:
            xvfb.terminate()
            xvfb.wait()

    what = {"html": "Visual HTML export", "pdf": "Visual PDF export", "print": "Visual print"}[kind]
    print(f"\n{what} of a {args.size} document" + (f", the editor's renderer stopped {args.stop} s" if args.stop else "")
          + ", seconds from the key to the dialog or message" + (" (and from the chosen path to the whole file)"
                                                                 if kind == "pdf" else ""))
    for build_name, _ in builds:
        for key in ("s", "file_s") if kind == "pdf" else ("s",):
            per = {n: [r.get(key) for r in results if r["build"] == build_name and r["case"] == f"{n} loops"]
                   for n in loads}
            medians = {n: round(statistics.median([v for v in vs if v is not None]), 2)
                       if any(v is not None for v in vs) else None for n, vs in per.items()}
            idle = per.get(0)
            line = f"  {build_name:7s} {key:7s}"
            for n in loads:
                line += f" | {n} loops {per[n]} median {medians[n]}"
                if idle and n:
                    ratios = [round(b / i, 1) if b is not None and i else None for i, b in zip(idle, per[n])]
                    line += f" ratio per round {ratios}"
            print(line)
    for r in results:
        if r.get("error") or r.get("message"):
            print(f"  {r['build']} round {r['round']} {r['case']}: {r.get('error') or 'message ' + r['message']}")
    missing = [r for r in results if r.get("keys_in_file") is not None and r["keys_in_file"] < args.words]
    for r in missing:
        print(f"  {r['build']} round {r['round']} {r['case']}: the file holds {r['keys_in_file']} of {args.words} "
              "typed words")


if __name__ == "__main__":
    sys.exit(main())
