#!/usr/bin/env python3
"""show_demo_run.py LAUNCHER DEMO_SET: runs the launcher once under Wine, in a
fresh temporary folder, and prints its exit code, the working folder's files,
the report of the setup program it started and the files that program
installed, each compared with its source (DEMO_SET/sources.txt)."""
import filecmp
import os
import shutil
import sys

import launcher_runs as wine
import wine_runner

REPORT = "setup-report.txt"


def main(program, demo_set):
    target = wine.setup_list_value(os.path.join(demo_set, wine.payload().installation_list), "defaultPath")
    installed = wine.drive_c_path(target)
    shutil.rmtree(installed, ignore_errors=True)
    wine.start_server()
    try:
        temp = wine.new_temp("demo")
        result = wine.run(program, temp)
        report = os.path.join(os.path.dirname(result.work_folder()), REPORT)
        started = result.exit_code == 0 and wine.wait_for_file(report)
        wine.wait_for_setup_program()
    finally:
        wine.stop_server()

    print(f"launcher: {program}")
    print(f"exit code: {result.exit_code}")
    for box in result.named("MessageBoxA"):
        print("error box:", box.arg(1).decode("cp1252"))
    print(f"working folder T:\\{wine.payload().work_folder} (on this machine {result.work_folder()}):")
    for name, data in result.work_files().items():
        print(f"  {len(data):>9}  {name}")
    if not started:
        if result.exit_code == 0:
            print("the started setup program left no report")
        return 1
    print(f"report of the started setup program ({REPORT}):")
    with open(report, encoding="cp1252") as f:
        for line in f.read().splitlines():
            print("  " + line)

    print(f"installed into {target} (on this machine {installed}):")
    all_equal = True
    for name, source in wine.read_sources(os.path.join(demo_set, "sources.txt")).items():
        path = os.path.join(installed, name)
        if not os.path.exists(path):
            verdict, all_equal = "MISSING", False
        elif filecmp.cmp(path, source, shallow=False):
            verdict = "equal to its source " + os.path.relpath(source, wine_runner.ROOT)
        else:
            verdict, all_equal = "DIFFERS from its source " + source, False
        size = os.path.getsize(path) if os.path.exists(path) else 0
        print(f"  {size:>9}  {name:<18} {verdict}")
    return 0 if all_equal else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
