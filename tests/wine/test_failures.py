"""The ways a run of the launcher under Wine fails: one box and exit code 1,
with nothing launched, or no box where no desktop is shown."""
import collections
import contextlib
import os
import re
import unittest

import launcher_runs as wine
from launcher_runs import windows_path
from launcher_test_lib import (AS_ROOT, FIRST, HELD_TEXT, OLD, OWN_FILES, PAGE, PAYLOAD_FILES, SETUP_EX, SETUP_EXE,
                              TEMP_DRIVE_PATH, TEXT, VARIANT_TABLE, VARIANTS, WORK, box_pattern, fixture_expansion,
                              holding, launcher, pages, path_text, set_bytes, work_file, setUpModule, tearDownModule)

MB_ICONERROR_TASKMODAL = 0x2010
MISSING_DRIVE = "Q:\\"


def read_only(name):
    def protect(temp):
        return wine.immutable(work_file(temp, name, OLD))
    return protect


def stale_setup(temp):
    work_file(temp, SETUP_EXE, OLD)


def full_volume(size):
    """A case's setup: the temporary folder on a volume of the given size in
    bytes."""
    def mount(temp):
        return wine.small_volume(temp, str(size))
    return mount


def temp_on_missing_drive(temp):
    return wine.temp_variable(MISSING_DRIVE)


def temp_everyone_may_change(temp):
    # Wine gives Everyone writing and deleting children where the Unix mode
    # lets others write.
    os.chmod(temp, 0o777)


def file_in_place_of_folder(temp):
    with open(os.path.join(temp, WORK), "wb") as f:
        f.write(OLD)


ALL_ROWS = list(range(1, len(PAYLOAD_FILES) + 1))
# The box of the variant that leaves a row out: every row is looked up
# before anything is written.
ROW_NOT_FOUND = b"Ressource " + VARIANT_TABLE["left_out_row"].left_out.encode() + b" nicht gefunden."
# A volume that holds the rows of the set and the setup program but for its
# last page.
ALL_BUT_THE_SETUP_PROGRAM = (sum(pages(len(set_bytes(name))) for name in PAYLOAD_FILES)
                             + pages(fixture_expansion()[0]) - 1) * PAGE
NOT_REMOVABLE = b"Kann den Arbeitsordner " + windows_path(WORK) + b" nicht entfernen."

# A way for the run to fail: the variant, the temporary folder's setup (which
# may return a context to run in), the box's class and message, the rows
# written from the set (1-based), and what the named files hold (None: absent).
Failure = collections.namedtuple("Failure", "label variant setup class_name message written files")
FAILURES = [
    Failure("file where the working folder should be", "basic", file_in_place_of_folder,
            "EFCreateError", b"Kann Datei " + path_text(FIRST) + b" nicht erstellen.", [], {}),
    Failure("build that leaves a row out", "left_out_row", None, "EResNotFound", ROW_NOT_FOUND, [], {}),
    # A file of an earlier run that cannot be removed stops the run before
    # anything is written.
    Failure("read-only payload file", "basic", read_only(TEXT), "EOSError", NOT_REMOVABLE, [], {TEXT: OLD}),
    Failure("payload file held open without sharing", "basic", holding(HELD_TEXT), "EOSError", NOT_REMOVABLE, [],
            {HELD_TEXT: OLD}),
    Failure("stream cut short", "truncated_setup", stale_setup,
            "ELzrw1Exception", b"Lzrw1/LZH : UNEXPECTED END OF " + path_text(SETUP_EX) + b" !.", ALL_ROWS,
            {SETUP_EXE: None}),
    Failure("earlier setup program held open", "basic", holding(SETUP_EXE), "EOSError", NOT_REMOVABLE, [],
            {SETUP_EXE: OLD}),
    Failure("read-only setup program from an earlier run", "basic", read_only(SETUP_EXE), "EOSError", NOT_REMOVABLE,
            [], {SETUP_EXE: OLD}),
    Failure("full disk while the setup program is written", "basic", full_volume(ALL_BUT_THE_SETUP_PROGRAM),
            "ELzrw1Exception", b"Lzrw1 : ERROR WRITING TO " + path_text(SETUP_EXE) + b" !.", ALL_ROWS,
            {SETUP_EXE: None}),
    # Refused before anything is removed or written.
    Failure("temporary folder that everyone may change", "basic", temp_everyone_may_change, "EOSError",
            b"Der tempor\xe4re Ordner " + TEMP_DRIVE_PATH.encode() + b" ist nicht vor \xc4nderungen durch andere "
            b"gesch\xfctzt.", [], {}),
    Failure("temporary folder on a drive that does not exist", "basic", temp_on_missing_drive,
            "EFCreateError", b"Kann Datei " + (MISSING_DRIVE + WORK + "\\" + FIRST).encode() + b" nicht erstellen.",
            [], {}),
]
LABELS = {case.label for case in FAILURES}

# Rows that cannot follow a successful run in the same folder: the folder is
# in the way of the file, or the run uses another folder.
NOT_AFTER_SUCCESS = {"file where the working folder should be", "temporary folder on a drive that does not exist"}
# Rows that only root can set up: an unchangeable file, a small volume.
NEED_ROOT = {"read-only payload file", "read-only setup program from an earlier run",
             "full disk while the setup program is written"}


class FailureChecks:
    """Every way the run can fail ends in one box and exit code 1, with the
    rows before the failure written, the rows after it not, and no launch."""

    def check_failure(self, case, after_success=False):
        temp = wine.new_temp("failure")
        before = {}
        if after_success:
            # The same folder, just used by a run that did the whole job.
            first = wine.run(launcher("basic"), temp)
            self.assertEqual(first.exit_code, 0)
            wine.wait_for_setup_program()
            before = first.work_files()
        context = case.setup(temp) if case.setup else None
        with context or contextlib.nullcontext():
            result = wine.run(launcher(case.variant), temp)
            files = result.work_files()
        self.assertEqual(result.exit_code, 1)
        (box,) = result.named("MessageBoxA")
        self.assertEqual(box.dword(0), 0)
        self.assertRegex(box.arg(1), box_pattern(case.class_name, case.message))
        self.assertEqual(box.arg(2), b"Anwendungsfehler")
        self.assertEqual(box.dword(3), MB_ICONERROR_TASKMODAL)
        self.assertEqual(result.named("ShellExecuteExA"), [])

        # Each name holds the new bytes, the bytes the case left there, or
        # nothing; only a run stopped while it removes the earlier folder may
        # leave some of that folder's files as they were.
        for row, name in enumerate(OWN_FILES, start=1):
            if name in case.files:
                self.assertEqual(files.get(name), case.files[name], name)
            elif row in case.written:
                self.assertEqual(files.get(name), set_bytes(name, case.variant), name)
            else:
                self.assertIn(files.get(name), (None, before.get(name)), name)
        if case.setup is file_in_place_of_folder:
            with open(os.path.join(temp, WORK), "rb") as f:
                self.assertEqual(f.read(), OLD)

    def check_failures(self, labels=None, after_success=False):
        for case in FAILURES:
            if labels is None or case.label in labels:
                with self.subTest(case.label, after_success=after_success):
                    self.check_failure(case, after_success=after_success)

    def check_setup_program_that_cannot_be_started(self):
        temp = wine.new_temp("not-a-program")
        result = wine.run(launcher("setup_not_a_program"), temp)
        self.assertEqual(result.exit_code, 1)
        (box,) = result.named("MessageBoxA")
        code = re.search(rb"\(Fehler (\d+)\)\.\Z", box.arg(1))
        self.assertIsNotNone(code, box.arg(1))
        self.assertLessEqual(int(code.group(1)), 32)
        self.assertRegex(box.arg(1), box_pattern(
            "EOSError", b"Kann Datei " + path_text(SETUP_EXE) + b" nicht ausf\xfchren (Fehler " + code.group(1)
            + b")."))
        self.assertEqual(len(result.named("ShellExecuteExA")), 1)


class FailureTest(FailureChecks, unittest.TestCase):
    def test_failures(self):
        self.check_failures(LABELS - NEED_ROOT)

    @unittest.skipUnless(AS_ROOT, "needs root")
    def test_failures_that_need_root(self):
        self.check_failures(NEED_ROOT)

    def test_failures_right_after_a_successful_run(self):
        self.check_failures(LABELS - NOT_AFTER_SUCCESS - NEED_ROOT, after_success=True)

    @unittest.skipUnless(AS_ROOT, "needs root")
    def test_failures_that_need_root_right_after_a_successful_run(self):
        self.check_failures(NEED_ROOT - NOT_AFTER_SUCCESS, after_success=True)

    def test_setup_program_that_cannot_be_started(self):
        self.check_setup_program_that_cannot_be_started()


# A launcher started in a window station by in_window_station, whether it
# shows its box, its exit code and whether it launches; a station of the
# test's own is, like a service's, not shown.
Station = collections.namedtuple("Station", "label station variant box exit_code launched")
STATIONS = [
    Station("failure on the station that is shown", "WinSta0", "left_out_row", True, 1, False),
    Station("failure on a station that is not shown", "BrenvikHidden", "left_out_row", False, 1, False),
    Station("whole job on a station that is not shown", "BrenvikHidden", "basic", False, 0, True),
]


class NoDesktopTest(unittest.TestCase):
    """Where no window can be seen (a service's station, session 0), a
    failure ends the run with exit code 1 and no box, which there would wait
    for ever; the launch goes as anywhere."""

    def test_window_stations(self):
        program = os.environ["IN_WINDOW_STATION"]
        for case in STATIONS:
            with self.subTest(case.label):
                temp = wine.new_temp("station")
                result = wine.run_with(program, [case.station, launcher(case.variant)], temp)
                wine.wait_for_setup_program()
                self.assertEqual(result.exit_code, case.exit_code)
                boxes = result.named("MessageBoxA")
                self.assertEqual(len(boxes), 1 if case.box else 0)
                if case.box:
                    self.assertRegex(boxes[0].arg(1), box_pattern("EResNotFound", ROW_NOT_FOUND))
                self.assertEqual(len(result.named("ShellExecuteExA")), 1 if case.launched else 0)


def changed_copy(label, change):
    """A copy of the variant basic with its bytes changed by change, under
    the program's own name in a folder of its own."""
    with open(launcher("basic"), "rb") as f:
        data = bytearray(f.read())
    folder = os.path.join(VARIANTS, "changed", label.replace(" ", "-"))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "BrenvikServerSetup.exe")
    with open(path, "wb") as f:
        f.write(change(data))
    return path


def payload_byte_changed(data):
    text = set_bytes(TEXT)
    at = data.index(text)
    data[at + len(text) // 2] ^= 0x20
    return data


def digest_renamed(data):
    """The digest resource's name changed, so that the lookup finds none."""
    name = "DIGEST".encode("utf-16-le")
    at = data.index(name)
    data[at:at + len(name)] = "DIGESX".encode("utf-16-le")
    return data


class DigestTest(unittest.TestCase):
    """A launcher whose payload differs from its digest, or that carries no
    digest, shows its box before it takes the mutex or writes anything, and
    starts nothing."""

    def test_changed_payload_and_missing_digest(self):
        cases = [
            ("payload byte changed", payload_byte_changed, b"Datei " + TEXT.encode() + b" ist besch\xe4digt."),
            ("digest missing", digest_renamed,
             b"Die Pr\xfcfsummen der Installationsdateien fehlen oder sind besch\xe4digt."),
        ]
        for label, change, message in cases:
            with self.subTest(label):
                temp = wine.new_temp("digest")
                result = wine.run(changed_copy(label, change), temp)
                self.assertEqual(result.exit_code, 1)
                (box,) = result.named("MessageBoxA")
                self.assertRegex(box.arg(1), box_pattern("EOSError", message))
                for name in ("CreateMutexA", "CreateFileW", "WriteFile", "ShellExecuteExA"):
                    self.assertEqual(result.named(name), [], name)
                self.assertFalse(os.path.exists(result.work_folder()))
