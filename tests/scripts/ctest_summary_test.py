#!/usr/bin/env python3
"""scripts/ctest_summary.py against the JUnit files of real ctest runs.

    ctest_summary_test.py SUMMARY_SCRIPT CMAKE CTEST

Makes small ctest projects, with tests that pass, fail, are skipped in
either of ctest's ways, cannot start or are disabled, runs ctest on them,
and checks the summary of each table row: its line, the note on stderr,
and the exit code. Where ctest ran, the counts must also agree with ctest's
own summary line.
"""
import os
import re
import subprocess
import sys
import tempfile

summary_script, cmake, ctest = sys.argv[1:4]

# name -> the tests of a project, in CMake.
PROJECTS = {
    "passing": """
add_test(NAME pass COMMAND true)
""",
    "every kind": """
add_test(NAME pass COMMAND true)
add_test(NAME fail COMMAND false)
add_test(NAME skipped_by_code COMMAND sh -c "exit 77")
set_tests_properties(skipped_by_code PROPERTIES SKIP_RETURN_CODE 77)
add_test(NAME skipped_by_output COMMAND sh -c "echo '[  SKIPPED ] case'")
set_tests_properties(skipped_by_output PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")
add_test(NAME missing_program COMMAND /nonexistent/program)
add_test(NAME setup COMMAND false)
set_tests_properties(setup PROPERTIES FIXTURES_SETUP prepared)
add_test(NAME needs_setup COMMAND true)
set_tests_properties(needs_setup PROPERTIES FIXTURES_REQUIRED prepared)
add_test(NAME disabled COMMAND true)
set_tests_properties(disabled PROPERTIES DISABLED TRUE)
""",
    "no tests": "",
    # A test list that cannot be read: ctest stops before any test.
    "broken list": """
add_test(NAME pass COMMAND true)
file(WRITE ${CMAKE_BINARY_DIR}/broken.cmake "message(FATAL_ERROR broken)")
set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_BINARY_DIR}/broken.cmake)
""",
}


def run_ctest(work, name):
    """ctest's exit code, its JUnit file and its output for one project."""
    source = os.path.join(work, name.replace(" ", "_"))
    build = os.path.join(source, "build")
    os.makedirs(source)
    with open(os.path.join(source, "CMakeLists.txt"), "w") as lists:
        lists.write("cmake_minimum_required(VERSION 3.20)\nproject(t NONE)\nenable_testing()\n")
        lists.write(PROJECTS[name])
    subprocess.run([cmake, "-S", source, "-B", build], check=True, stdout=subprocess.DEVNULL)
    junit = os.path.join(build, "junit.xml")
    done = subprocess.run([ctest, "--test-dir", build, "--output-junit", junit],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return done.returncode, junit, done.stdout


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        ran = {name: run_ctest(work, name) for name in PROJECTS}

        def real(name, preset):
            code, junit, _ = ran[name]
            return [preset, str(code), junit]

        truncated = os.path.join(work, "truncated.xml")
        with open(ran["passing"][1]) as whole, open(truncated, "w") as cut:
            cut.write(whole.read()[:60])

        # label | runs (name, exit code, file) | line | note on stderr | exit code
        cases = [
            ("all pass", real("passing", "host"), "tests: 1 passed, 0 failed", "", 0),
            ("every kind of test", real("every kind", "host"),
             "tests: 1 passed, 4 failed, 2 skipped", "", 1),
            ("two runs summed", real("passing", "host") + real("every kind", "fuzz"),
             "tests: 2 passed, 4 failed, 2 skipped", "", 1),
            ("no tests", real("no tests", "host"), "tests: 0 passed, 1 failed",
             "ctest host did not run its tests", 1),
            ("test list unreadable", real("broken list", "win64"), "tests: 0 passed, 1 failed",
             "ctest win64 did not run its tests", 1),
            ("no file", ["win32", "0", os.path.join(work, "none.xml")], "tests: 0 passed, 1 failed",
             "ctest win32 did not run its tests", 1),
            ("file cut short", ["host", "0", truncated], "tests: 0 passed, 1 failed",
             "ctest host did not run its tests", 1),
            ("ctest failed, no test did", ["host", "8", ran["passing"][1]],
             "tests: 1 passed, 1 failed", "ctest host ended in an error outside its tests", 1),
        ]
        for label, runs, line, note, code in cases:
            done = subprocess.run([sys.executable, summary_script] + runs,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
            got = (done.stdout.strip(), done.stderr.strip(), done.returncode)
            if got != (line, note, code):
                print(f"FAIL: {label}: got {got}, expected {(line, note, code)}", file=sys.stderr)
                failures += 1

        # The counts of the JUnit file against ctest's own summary line.
        for name in ("passing", "every kind"):
            code, junit, output = ran[name]
            summary = re.search(r"(\d+) tests failed out of (\d+)", output)
            skipped = len(re.findall(r"\(Skipped\)$", output, re.MULTILINE))
            failed, total = int(summary.group(1)), int(summary.group(2))
            done = subprocess.run([sys.executable, summary_script, name, str(code), junit],
                                  stdout=subprocess.PIPE, text=True)
            numbers = [int(n) for n in re.findall(r"\d+", done.stdout)] + [0]
            if numbers[:3] != [total - failed - skipped, failed, skipped]:
                print(f"FAIL: {name}: {done.stdout.strip()} against ctest's {summary.group(0)}, "
                      f"{skipped} skipped", file=sys.stderr)
                failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
