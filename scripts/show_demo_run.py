#!/usr/bin/env python3
"""show_demo_run.py LAUNCHER: runs the launcher once under Wine, in a fresh
temporary folder, and prints its exit code, the working folder's files and
the report of the setup program it started."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "wine"))
import wine_runner as wine  # noqa: E402

REPORT = "setup-report.txt"


def main(program):
    wine.start_server()
    try:
        temp = wine.new_temp("demo")
        result = wine.run(program, temp)
        report = os.path.join(result.work_folder(), REPORT)
        started = result.exit_code == 0 and wine.wait_for_file(report)
        wine.wait_for_setup_program()
    finally:
        wine.stop_server()

    print(f"launcher: {program}")
    print(f"exit code: {result.exit_code}")
    for box in result.named("MessageBoxA"):
        print("error box:", box.arg(1).decode("cp1252"))
    print(f"working folder T:\\{wine.WORK_FOLDER_NAME} (on this machine {result.work_folder()}):")
    for name, data in result.work_files().items():
        print(f"  {len(data):>9}  {name}")
    if started:
        print(f"report of the started setup program ({REPORT}):")
        with open(report, encoding="cp1252") as f:
            for line in f.read().splitlines():
                print("  " + line)
    elif result.exit_code == 0:
        print("the started setup program left no report")
    return 0 if started else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
