#!/usr/bin/env python3
"""launch_probe.py BUILD...: (a 64-bit build among them) shows how Wine's ShellExecuteA treats the short
(8.3) form of a program's path when the long form reaches MAX_PATH.

For each build (for example build/win32 and build/win64), it places a copy of
that build's launch_probe.exe at the end of two long folder paths on the Z:
drive, one whose long form stays below 260 characters and one that reaches
it, and has launch_probe.exe open each copy by its short path, with its folder's
short path as the directory, as the launcher does. Windows starts
a program by its short path whatever the length of the long one; the value
printed is what ShellExecuteA returned (33: started, 2: file not found).
The copies are named as the launcher's setup program, and the runs share a
prefix in the first build's folder."""
import os
import shutil
import subprocess
import sys

import payload_table
import wine_runner as wine


def probe_folder(base, long_length, program):
    """A folder below base whose path to program has the given long length."""
    prefix = "Z:" + base.replace("/", "\\")
    parts = []
    remaining = long_length - len(prefix) - len("\\" + program)
    while remaining > 0:
        part = min(40, remaining - 1)
        parts.append(chr(ord("e") + len(parts)) * part)
        remaining -= part + 1
    folder = os.path.join(base, *parts)
    os.makedirs(folder)
    return folder, "\\".join([prefix] + parts + [program])


def short_form(prefix, probe64, long_path):
    completed = subprocess.run([wine.WINE64, probe64, "--short", long_path], env=wine.wine_env(prefix),
                               stdin=subprocess.DEVNULL, capture_output=True, check=True)
    return completed.stdout.decode("latin-1").strip()


def main(builds):
    probe64 = next(os.path.join(b, "tests", "wine", "launch_probe.exe") for b in builds
                   if wine.wine_loader(os.path.join(b, "tests", "wine", "launch_probe.exe")) == wine.WINE64)
    program = payload_table.read(os.path.join(builds[0], "payload_table.txt")).setup_program
    prefix = os.path.join(os.path.abspath(builds[0]), "wine", "launch-probe")
    wine.keep_server(prefix)
    try:
        base = prefix + "-runs"
        for build in builds:
            probe = os.path.join(build, "tests", "wine", "launch_probe.exe")
            for long_length in (250, 264):
                shutil.rmtree(base, ignore_errors=True)
                folder, long_path = probe_folder(base, long_length, program)
                shutil.copy(probe, os.path.join(folder, program))
                # The folder's path, unlike the program's, stays short enough to ask for.
                short = short_form(prefix, probe64, long_path[:-len(program) - 1]) + "\\" + program
                result = subprocess.run([wine.wine_loader(probe), probe, short], env=wine.wine_env(prefix),
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, timeout=900)
                bits = "64-bit" if wine.wine_loader(probe) == wine.WINE64 else "32-bit"
                print(f"{bits}  long form {len(long_path)} characters, short form {len(short)}: "
                      f"ShellExecuteA returned {result.returncode}")
        shutil.rmtree(base, ignore_errors=True)
    finally:
        wine.end_server(prefix)


if __name__ == "__main__":
    main(sys.argv[1:])
