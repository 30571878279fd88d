#!/usr/bin/env python3
"""Sums the ctest runs of scripts/test from the JUnit files that ctest wrote.

    ctest_summary.py NAME EXIT_CODE JUNIT_FILE [NAME EXIT_CODE JUNIT_FILE ...]

Each run is one ctest call: a name for the messages (the preset), ctest's
exit code, and the file it wrote with --output-junit. Prints
"tests: N passed, N failed[, N skipped]" and exits 1 when any test failed.

A run that wrote no file, or one that lists no test, could not start and
counts as one failed test; so does a run whose ctest failed while none of
its tests did (an error outside the tests, such as a test list that could
not be read). A test that ctest did not run counts as skipped when ctest
skipped it (SKIP_RETURN_CODE, SKIP_REGULAR_EXPRESSION) and as failed
otherwise (its program or a fixture it needs missing), as ctest counts it.
Disabled tests are not counted.
"""
import sys
import xml.etree.ElementTree as ElementTree

# ctest's reasons for a test that was skipped rather than not run.
SKIP_REASON_PREFIX = "SKIP_"


def outcome(testcase):
    """passed, failed, skipped, or None for a disabled test."""
    status = testcase.get("status")
    if status == "run":
        return "passed"
    if status == "disabled":
        return None
    if status == "notrun":
        skipped = testcase.find("skipped")
        if skipped is not None and skipped.get("message", "").startswith(SKIP_REASON_PREFIX):
            return "skipped"
    return "failed"


def count_run(name, exit_code, junit_path, counts):
    """Adds one ctest run to counts; says on stderr why a run counts as failed."""
    try:
        testcases = ElementTree.parse(junit_path).getroot().iter("testcase")
        outcomes = [outcome(testcase) for testcase in testcases]
    except (OSError, ElementTree.ParseError):
        outcomes = []
    if not outcomes:
        print(f"ctest {name} did not run its tests", file=sys.stderr)
        counts["failed"] += 1
        return
    for result in outcomes:
        if result is not None:
            counts[result] += 1
    if exit_code != 0 and "failed" not in outcomes:
        print(f"ctest {name} ended in an error outside its tests", file=sys.stderr)
        counts["failed"] += 1


def main(args):
    if not args or len(args) % 3 != 0:
        print("usage: ctest_summary.py NAME EXIT_CODE JUNIT_FILE [...]", file=sys.stderr)
        return 2
    counts = {"passed": 0, "failed": 0, "skipped": 0}
    for start in range(0, len(args), 3):
        name, exit_code, junit_path = args[start:start + 3]
        count_run(name, int(exit_code), junit_path, counts)
    line = f"tests: {counts['passed']} passed, {counts['failed']} failed"
    if counts["skipped"]:
        line += f", {counts['skipped']} skipped"
    print(line)
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
