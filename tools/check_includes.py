#!/usr/bin/env python3
"""Fails when an include in src/ runs upward against the floors of the folders.

Each folder may include its own floor and the floors below it:
  1 platform; 2 suite and its component folders (suite/base, suite/web, ...); 3 controls;
  4 services; 5 document, diff, git, assistant, windows, crashreport; 6 mainwindow, menus;
  7 application (the application object, its tray item).
application/App.h alone of floor 7 may be included from floor 5 up, so the services never
include it; main.cpp may include anything. Generated build settings (services/BuildConfig.h) count as
floor 1.

Run from anywhere: python3 tools/check_includes.py [source folder]. Prints each upward include
and a last line "ok: ..." (exit 0) or "FAIL: N includes run upward" (exit 1)."""
import os
import re
import sys

FLOORS = {
    "platform": 1,
    "suite": 2,
    "controls": 3,
    "services": 4,
    "document": 5, "diff": 5, "git": 5, "assistant": 5, "windows": 5, "crashreport": 5,
    "mainwindow": 6, "menus": 6,
    "application": 7,
}
TOP_FILES = {"main.cpp"}
APP_H = "application/App.h"
APP_H_FLOOR = 5  # the lowest floor that may include App.h
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_floor(relative):
    folder = os.path.dirname(relative)
    if folder in FLOORS:
        return FLOORS[folder]
    return FLOORS.get(folder.split("/")[0])


def target_floor(target):
    if target.startswith("services/BuildConfig"):
        return 1
    return folder_floor(target)


def upward_includes(source_root):
    found = []
    for root, _, files in os.walk(source_root):
        for name in sorted(files):
            if not name.endswith((".h", ".cpp")):
                continue
            relative = os.path.relpath(os.path.join(root, name), source_root).replace(os.sep, "/")
            if relative in TOP_FILES:
                continue
            floor = folder_floor(relative)
            if floor is None:
                continue
            with open(os.path.join(root, name), encoding="utf-8", errors="replace") as text:
                for number, line in enumerate(text, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = match.group(1)
                    if target == APP_H:
                        if floor < APP_H_FLOOR:
                            found.append(f"{relative}:{number}: {target}")
                        continue
                    floor_of_target = target_floor(target)
                    if floor_of_target is not None and floor_of_target > floor:
                        found.append(f"{relative}:{number}: {target}")
    return sorted(found)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    source_root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "src")
    if not os.path.isdir(source_root):
        print(f"FAIL: no source folder at {source_root}")
        return 2
    found = upward_includes(source_root)
    for entry in found:
        print(entry)
    if found:
        print(f"FAIL: {len(found)} includes run upward")
        return 1
    print("ok: every include runs downward")
    return 0


if __name__ == "__main__":
    sys.exit(main())
