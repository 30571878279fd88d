"""The launcher under Wine while other processes act: held at a chosen call
while another changes its files, a file held as a scanner holds it, a second
start, the pin held by the started program, two launchers at once."""
import collections
import os
import unittest

import wine_forge
import launcher_runs as wine
from launcher_runs import windows_path
from launcher_test_lib import (CHANGING_ACCESS, HELD_TEXT, OWN_FILES, PAYLOAD_FILES, PIN_ACCESS, SETUP_EX, SETUP_EXE,
                              TEXT, WORK, box_pattern, check_sealed, creations, holding, image_line, launcher,
                              path_text, set_bytes, without_report, setUpModule, tearDownModule)

def extended(*names):
    """The wide, extended form of a path below the temporary folder."""
    return b"\\\\?\\" + windows_path(*names)


def try_change(*args):
    """Tries a change from another Windows process; 0 or the error code."""
    program = os.environ["TRY_CHANGE"]
    return wine.run_program(program, *args)


# Each file of the set is checked through the handle that created it, in
# the order written; each check starts by going back to the file's start.
CHECK_CALL = "kernelbase.SetFilePointerEx"


def check_of(name):
    """Which call of CHECK_CALL begins the check of the file name."""
    return OWN_FILES.index(name) + 1


def run_held(call, count, action):
    temp = wine.new_temp("race")
    return temp, wine.run_held(launcher("basic"), temp, os.environ["HOLD_AT_CALL"], call, count, action)


def forge_setup_input():
    forged = wine_forge.forged_setup_input(os.environ["HOST_HZL"], set_bytes(SETUP_EX))
    with open(os.path.join(wine.RUNS, "race", WORK, SETUP_EX), "r+b") as f:
        f.write(forged)


def forge_setup_program():
    path = os.path.join(wine.RUNS, "race", WORK, SETUP_EXE)
    with open(path, "rb") as f:
        program = f.read()
    with open(path, "r+b") as f:
        f.write(wine_forge.forged_program(program))


# A file rewritten in place with its size and CRC-32 while the launcher is
# held at the count-th call of call: on Windows its sealing and its creating
# handle stop that, while Wine enforces no descriptor.
Forgery = collections.namedtuple("Forgery", "label call count name change")
FORGERIES = [
    Forgery("Setup.ex_ rewritten after it was written", CHECK_CALL, check_of(SETUP_EX), SETUP_EX, forge_setup_input),
    Forgery("Setup.exe rewritten after it was written", CHECK_CALL, check_of(SETUP_EXE), SETUP_EXE,
            forge_setup_program),
]


def check_forgery_refused(test, forgery):
    _, result = run_held(forgery.call, forgery.count, forgery.change)
    test.assertEqual(result.exit_code, 1)
    (box,) = result.named("MessageBoxA")
    test.assertRegex(box.arg(1), box_pattern(
        "EOSError", b"Datei " + path_text(forgery.name) + b" wurde w\xe4hrend der Installation ver\xe4ndert."))
    test.assertEqual(result.named("ShellExecuteExA"), [])


class RaceTest(unittest.TestCase):
    """The launcher held at a chosen call while another process acts."""

    def test_folder_cannot_be_moved_while_the_launch_waits(self):
        codes = {}

        def change():
            codes["rename folder"] = try_change("rename", windows_path(WORK).decode(), windows_path("moved").decode())

        temp, result = run_held("shell32.ShellExecuteExA", 1, change)
        wine.wait_for_setup_program()
        self.assertEqual(codes, {"rename folder": 32})  # in use
        self.assertEqual(result.exit_code, 0)
        self.assertFalse(os.path.exists(os.path.join(temp, "moved")))
        check_sealed(self, result)

    def test_files_forged_before_their_check_are_refused(self):
        for forgery in FORGERIES:
            with self.subTest(forgery.label):
                check_forgery_refused(self, forgery)

    def test_entry_planted_before_the_last_look_is_refused(self):
        # Planted as the last look begins: its first listing of the folder.
        temp, result = run_held("kernelbase.GetFileInformationByHandleEx", 1,
                                lambda: open(os.path.join(wine.RUNS, "race", WORK, "planted.dll"), "wb").close())
        self.assertEqual(result.exit_code, 1)
        (box,) = result.named("MessageBoxA")
        self.assertRegex(box.arg(1), box_pattern(
            "EOSError", b"Unerwarteter Eintrag im Arbeitsordner: " + path_text("planted.dll") + b"."))
        self.assertEqual(result.named("ShellExecuteExA"), [])

    def test_files_cannot_be_opened_before_their_check(self):
        # Another process, as a scanner would, tries to open a file of the
        # set between its writing and its check: the creating handle shares
        # nothing, so the open fails as in use, and the run goes on.
        for name in (TEXT, SETUP_EX, SETUP_EXE):
            with self.subTest(name):
                codes = {}

                def change():
                    codes["write"] = try_change("write", path_text(name).decode())
                    codes["read"] = try_change("read", path_text(name).decode())

                _, result = run_held(CHECK_CALL, check_of(name), change)
                wine.wait_for_setup_program()
                self.assertEqual(codes, {"write": 32, "read": 32})
                self.assertEqual(result.exit_code, 0, result.named("MessageBoxA"))
                self.assertEqual(len(result.named("ShellExecuteExA")), 1)


def failed_opens(result_calls, path):
    """The opens of the extended path that failed, in order."""
    return [c for c in result_calls if c.name == "CreateFileW" and c.arg(0) == path and c.retval is not None
            and c.retval & 0xFFFFFFFF == 0xFFFFFFFF]


class InUseTest(unittest.TestCase):
    """A file of an earlier run held without sharing, as a scanner holds it,
    and let go after two failed opens: the launcher tries again, removes it
    and does the whole job."""

    def test_released_after_two_retries(self):
        temp = wine.new_temp("released")
        held = extended(WORK, HELD_TEXT)
        signal = os.path.join(temp, "held")
        with holding(HELD_TEXT)(temp):
            result = wine.run_watched(launcher("basic"), temp, lambda calls: len(failed_opens(calls, held)) >= 2,
                                      lambda: os.remove(signal))
        wine.wait_for_setup_program()
        self.assertEqual(result.exit_code, 0, result.named("MessageBoxA"))
        self.assertEqual(len(result.named("ShellExecuteExA")), 1)
        opens = [c for c in result.calls if c.name == "CreateFileW" and c.arg(0) == held]
        self.assertGreaterEqual(len(failed_opens(opens, held)), 2)
        # The last open got the file, and the new one was written.
        self.assertNotIn(opens[-1], failed_opens(opens, held))
        self.assertEqual(result.work_files()[HELD_TEXT], set_bytes(HELD_TEXT))


RUNS_ALREADY = b"Die Installation wird bereits ausgef\xfchrt."


def check_touched_nothing(test, result):
    """The run ended in the box of a run already under way, before it made,
    removed or wrote anything."""
    test.assertEqual(result.exit_code, 1)
    (box,) = result.named("MessageBoxA")
    test.assertRegex(box.arg(1), box_pattern("EOSError", RUNS_ALREADY))
    test.assertEqual(creations(result), [])
    test.assertEqual(result.named("ShellExecuteExA"), [])
    # Nothing deleted: the only mark for deletion, the probe's, was refused.
    test.assertEqual([c for c in result.named("SetFileInformationByHandle") if c.retval], [])


class SecondStartTest(unittest.TestCase):
    """A launcher started while a setup program runs from the folder."""

    def test_launcher_started_while_the_setup_program_runs(self):
        temp = wine.new_temp("second-start")
        running = os.path.join(temp, "setup-running")
        first = wine.run(launcher("waiting_setup"), temp)
        self.assertEqual(first.exit_code, 0, first.named("MessageBoxA"))
        try:
            self.assertTrue(wine.wait_for_file(running), "the setup program did not start")
            files = first.work_files()
            second = wine.run(launcher("basic"), temp)
            check_touched_nothing(self, second)
            self.assertEqual(second.work_files(), files)
        finally:
            if os.path.exists(running):
                os.remove(running)
            wine.wait_for_setup_program()


class PinTest(unittest.TestCase):
    """The launcher gives the folder's pin to the setup program it starts and
    ends: the pin then holds the folder for as long as that program runs."""

    def test_started_setup_program_holds_the_pin(self):
        temp = wine.new_temp("pin")
        running = os.path.join(temp, "setup-running")
        moved = windows_path("moved").decode()
        result = wine.run(launcher("waiting_setup"), temp)
        self.assertEqual(result.exit_code, 0, result.named("MessageBoxA"))
        try:
            self.assertTrue(wine.wait_for_file(running), "the setup program did not start")
            with open(running, "rb") as f:
                found = f.read()
            # Found among the program's own handles once its current folder
            # has left the working folder; granted neither a change nor
            # WRITE_DAC.
            self.assertRegex(found, rb"\Apin [0-9a-f]{8}\Z")
            access = int(found.split()[1], 16)
            self.assertEqual(access, PIN_ACCESS)
            self.assertEqual(access & CHANGING_ACCESS, 0)
            # The launcher has ended; another process cannot move the folder.
            self.assertEqual(try_change("rename", windows_path(WORK).decode(), moved), 32)
            self.assertFalse(os.path.exists(os.path.join(temp, "moved")))
        finally:
            if os.path.exists(running):
                os.remove(running)
            wine.wait_for_setup_program()
        # Once the program has ended nothing holds the folder any more, and
        # Wine, which enforces no descriptor, lets the rename go through.
        self.assertEqual(try_change("rename", windows_path(WORK).decode(), moved), 0)


class TwoLaunchersTest(unittest.TestCase):
    """Two launchers started at once in the same folder: each launches a
    complete setup program (exit code 0) or shows its box (1), at least one
    succeeds, and neither leaves a file that the set does not hold."""

    PAIRS = 50
    # Pairs run again, in the whole test, because a run left no trace of the
    # launcher's calls (seen once in a few hundred pairs on a fresh prefix).
    UNSEEN_RUNS = 2

    def test_two_launchers_at_once(self):
        demo_set = os.environ["DEMO_SET"]
        with open(os.environ["DEMO_SETUP"], "rb") as f:
            program = f.read()
        expected = {SETUP_EXE: program}
        for name in PAYLOAD_FILES:
            with open(os.path.join(demo_set, name), "rb") as f:
                expected[name] = f.read()
        outcomes = []
        boxes = []
        unseen = 0
        for pair in range(self.PAIRS):
            with self.subTest(pair=pair):
                temp = wine.new_temp("pair")
                results = wine.run_together(os.environ["LAUNCHER_DEMO"], temp, 2)
                if any(r.exit_code != 0 and not r.calls for r in results) and unseen < self.UNSEEN_RUNS:
                    # A run that ended without a call of the launcher in its
                    # trace was not seen at all; the pair is run again.
                    unseen += 1
                    for r in results:
                        if not r.calls:
                            print(f"\npair {pair}: a run ended with {r.exit_code} and no launcher calls in its "
                                  f"trace, which ends:\n{r.trace[-4000:]}")
                    wine.wait_for_setup_program()
                    temp = wine.new_temp("pair")
                    results = wine.run_together(os.environ["LAUNCHER_DEMO"], temp, 2)
                report = os.path.join(temp, "setup-report.txt")
                started = any(r.exit_code == 0 for r in results) and wine.wait_for_file(report)
                wine.wait_for_setup_program()
                outcomes.append(tuple(sorted(r.exit_code for r in results)))
                self.assertTrue(started, [r.named("MessageBoxA") for r in results])
                for r in results:
                    if r.exit_code == 0:
                        self.assertEqual(r.named("MessageBoxA"), [])
                        self.assertEqual(len(r.named("ShellExecuteExA")), 1)
                    else:
                        self.assertEqual(r.exit_code, 1)
                        # Where the box is missing, the end of the trace shows how the run ended.
                        self.assertEqual(len(r.named("MessageBoxA")), 1, r.trace[-4000:])
                        check_touched_nothing(self, r)
                        (box,) = r.named("MessageBoxA")
                        boxes.append(box.arg(1).split(b"\n")[0].split(b" ")[1].decode() + " " +
                                     box.arg(1).split(b"\n")[1][:40].decode("latin-1"))
                with open(report, "rb") as f:
                    self.assertEqual(f.read().split(b"\r\n")[2], image_line(program))
                for name, data in without_report(results[0].work_files()).items():
                    self.assertEqual(data, expected.get(name), name)
        print(f"\npairs by exit codes: { {o: outcomes.count(o) for o in sorted(set(outcomes))} }")
        print("\n".join(sorted(set(boxes))))
