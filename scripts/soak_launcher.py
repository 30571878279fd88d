#!/usr/bin/env python3
"""soak_launcher.py COUNT LAUNCHER DEMO_SET DEMO_SETUP: runs the launcher COUNT
times in a row in one Wine prefix and one temporary folder. Each run must end
with exit code 0 and start a complete setup program (it reports its own size
and CRC-32), the working folder must hold the set byte-exact, and the
temporary folder nothing but the working folder. Prints a summary and ends
with 1 when any run failed."""
import os
import sys
import time
import zlib

import launcher_runs as wine

REPORT = "setup-report.txt"


def read(path):
    with open(path, "rb") as f:
        return f.read()


def check_run(result, expected, image_line):
    """What is wrong with one run, or None."""
    if result.exit_code != 0:
        return f"exit code {result.exit_code}: {[b.arg(1) for b in result.named('MessageBoxA')]}"
    report = os.path.join(os.path.dirname(result.work_folder()), REPORT)
    if not wine.wait_for_file(report):
        return "the setup program left no report"
    wine.wait_for_setup_program()
    if sorted(os.listdir(result.temp)) != sorted([wine.payload().work_folder, REPORT]):
        return f"the temporary folder holds {sorted(os.listdir(result.temp))}"
    files = result.work_files()
    if sorted(files) != sorted(expected):
        return f"the working folder holds {sorted(files)}"
    for name, data in expected.items():
        if files[name] != data:
            return f"{name} differs from the set"
    if read(report).split(b"\r\n")[2] != image_line:
        return f"the started setup program was not the complete {wine.payload().setup_program}"
    return None


def main(count, program, demo_set, demo_setup):
    table = wine.payload()
    expected = {name: read(os.path.join(demo_set, name)) for name in table.files()}
    setup = expected[table.setup_program] = read(demo_setup)
    image_line = b"image: %d bytes, CRC-32 %08x" % (len(setup), zlib.crc32(setup))
    wine.start_server()
    failures = 0
    started = time.monotonic()
    try:
        temp = wine.new_temp("soak")
        for index in range(count):
            report = os.path.join(temp, REPORT)
            if os.path.exists(report):
                os.remove(report)
            problem = check_run(wine.run(program, temp), expected, image_line)
            if problem:
                failures += 1
                print(f"run {index + 1}: {problem}")
    finally:
        wine.stop_server()
    seconds = time.monotonic() - started
    print(f"{count} runs of {os.path.basename(program)} ({wine.wine_loader(program).rsplit('/', 1)[1]}) in one "
          f"prefix and one temporary folder: {count - failures} good, {failures} failed, "
          f"{seconds / count:.2f} s a run with the setup program")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]))
