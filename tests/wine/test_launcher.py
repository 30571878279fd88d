"""End-to-end tests of the launcher program under Wine."""
import collections
import contextlib
import os
import re
import shutil
import subprocess
import unittest
import zlib

import wine_forge
import launcher_runs as wine
import wine_runner
from launcher_runs import windows_path

VARIANTS = os.environ["LAUNCHER_VARIANTS"]
TEST_SET = os.environ["TEST_SET"]
SETUP_FIXTURE = os.environ["SETUP_FIXTURE"]
# Some cases make a file unchangeable (chattr) or mount a small volume.
AS_ROOT = os.geteuid() == 0

TABLE = wine.payload()
WORK = TABLE.work_folder
PAYLOAD_FILES = TABLE.files()
SETUP_EX = TABLE.compressed_setup_program
SETUP_EXE = TABLE.setup_program
REPORT = "report.txt"
TEMP_DRIVE_PATH = wine.TEMP_DRIVE

MB_ICONERROR_TASKMODAL = 0x2010
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
CP_UTF8 = 65001
WC_ERR_INVALID_CHARS = 0x80
OWN_FILES = PAYLOAD_FILES + [SETUP_EXE]
# NtCreateFile's disposition of a creation, and what the launcher's
# creations ask for.
DISP_CREATE = 2
FILE_SHARE_DELETE = 4
# A file: FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE, shared with no one.
CREATED_FILE_ACCESS = 0x13019F
# The folder, and so its pin: list, traverse, read attributes, READ_CONTROL,
# SYNCHRONIZE.
PIN_ACCESS = 0x1200A1
# The rights that change an entry or its descriptor, generic ones included:
# write data or add a file, append or add a folder, write EA and
# attributes, delete a child, DELETE, WRITE_DAC, WRITE_OWNER, MAXIMUM_ALLOWED,
# GENERIC_ALL, GENERIC_WRITE.
CHANGING_ACCESS = 0x2 | 0x4 | 0x10 | 0x100 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x2000000 | 0x10000000 | 0x40000000
SEE_MASK_NOCLOSEPROCESS = 0x40
SE_FILE_OBJECT = 1
OWNER_AND_DACL = 0x5  # OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION
SW_SHOW = 5


def launcher(variant):
    return os.path.join(VARIANTS, variant, "BrenvikServerSetup.exe")


# The compressed setup program that each variant carries; its other rows are
# the test set's.
VARIANT_SETUP = {
    "basic": SETUP_FIXTURE,
    "no_test4": SETUP_FIXTURE,
    "truncated_setup": os.path.join(TEST_SET, "truncated-Setup.ex_"),
    "setup_not_a_program": os.path.join(TEST_SET, "spaces-Setup.ex_"),
}


def set_bytes(name, variant="basic"):
    """The bytes that a variant carries for a payload file."""
    path = VARIANT_SETUP[variant] if name == SETUP_EX else os.path.join(TEST_SET, name)
    with open(path, "rb") as f:
        return f.read()


def fixture_expansion():
    """The expanded size and CRC-32 that the fixtures' table of expansions
    gives for the program packed in SETUP_FIXTURE."""
    table = os.path.join(os.path.dirname(SETUP_FIXTURE), "expansions.txt")
    name = os.path.basename(SETUP_FIXTURE)
    with open(table, encoding="utf-8") as f:
        for line in f:
            cells = line.strip().split("|")
            if not line.startswith("#") and cells[0] == name:
                return int(cells[1]), int(cells[2], 16)
    raise AssertionError(f"{table} gives no size and CRC-32 for {name}")


def image_line(program):
    """The line in which the demo setup program reports its own file."""
    return b"image: %d bytes, CRC-32 %08x" % (len(program), zlib.crc32(program))


def without_report(files):
    return {name: data for name, data in files.items() if name not in (REPORT, "setup-report.txt")}


def extended(*names):
    """The wide, extended form of a path below the temporary folder."""
    return b"\\\\?\\" + windows_path(*names)


def creations(result):
    """The launcher's NtCreateFile calls that created an entry relative to a
    folder's handle: the working folder and its files (the temporary
    folder's missing parents are made by path)."""
    return [o for o in result.file_opens if o.disp == DISP_CREATE and o.root != 0]


def check_sealed(test, result, launched=True):
    """The folder, relative to the temporary folder's handle, and then each
    file of the set, relative to the folder's handle, were created new with
    a security descriptor; no later open of any of them asked for a change;
    the folder's handle, which asks for none, is the one handed to the
    started program; the last look at the folder came before the launch."""
    made = creations(result)
    test.assertEqual([o.name for o in made], [WORK.encode()] + [n.encode() for n in OWN_FILES])
    folder, files = made[0], made[1:]
    test.assertTrue(all(o.sec for o in made), made)
    test.assertNotEqual(folder.root, 0)
    test.assertEqual((folder.access, folder.sharing & FILE_SHARE_DELETE), (PIN_ACCESS, 0))
    pin = files[0].root
    test.assertNotEqual(pin, 0)
    for o in files:
        test.assertEqual((o.root, o.access, o.sharing), (pin, CREATED_FILE_ACCESS, 0), o)
    # Any later open of the folder or an entry in it, by path or relative
    # to the pin, asks for nothing that changes it.
    inside = b"\\" + WORK.encode()
    later = [o for o in result.file_opens if o.line > made[-1].line and (o.root == pin or inside in o.name)]
    for o in later:
        test.assertEqual(o.access & CHANGING_ACCESS, 0, o)
    calls = result.calls
    last_look = max(c.line for c in calls if c.name == "GetFileInformationByHandleEx")
    test.assertGreater(last_look, made[-1].line)
    if launched:
        (launch,) = result.launches
        test.assertLess(last_look, launch.line)
        # The pin goes to the started program, and the launcher's own is
        # closed; the shell's own calls duplicate other handles.
        (handed,) = [c for c in result.named("DuplicateHandle") if c.args[1] == pin]
        test.assertEqual(handed.dword(6), 3)  # DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS
        test.assertNotEqual(handed.retval, 0)
        test.assertGreater(handed.line, launch.line)


def check_launch(test, result):
    """One request to the shell: open the setup program in the working
    folder without parameters, shown, with its process handle asked for."""
    (shell,) = result.named("ShellExecuteExA")
    (launch,) = result.launches
    test.assertEqual([launch.verb, launch.file, launch.parameters, launch.folder],
                     [b"open", windows_path(WORK, SETUP_EXE), b"", windows_path(WORK)])
    test.assertEqual(launch.show, SW_SHOW)
    test.assertEqual(launch.mask & SEE_MASK_NOCLOSEPROCESS, SEE_MASK_NOCLOSEPROCESS)
    test.assertNotEqual(shell.retval, 0)


def box_pattern(class_name, message):
    """The error box's text as a pattern: any 8 hex digits as the address.
    The message is given as its bytes, or as a pattern of them."""
    if not isinstance(message, re.Pattern):
        message = re.compile(re.escape(message))
    return re.compile(rb"\A" + re.escape(f"Exception {class_name} im Modul BrenvikServerSetup.exe bei ".encode("ascii"))
                      + rb"[0-9A-F]{8}" + re.escape(b".\n") + message.pattern + rb"\Z")


def setUpModule():
    wine.start_server()


def tearDownModule():
    wine.stop_server()


class MainSequenceTest(unittest.TestCase):
    """A normal run, under a display so that the application window exists."""

    @classmethod
    def setUpClass(cls):
        cls.temp = wine.new_temp("main-sequence")
        cls.result = wine.run(launcher("basic"), cls.temp)
        cls.report_found = wine.wait_for_file(os.path.join(cls.result.work_folder(), REPORT))

    def test_exit_code_and_files(self):
        self.assertEqual(self.result.exit_code, 0)
        files = self.result.work_files()
        for name in PAYLOAD_FILES:
            self.assertEqual(files[name], set_bytes(name), name)
        size, crc = fixture_expansion()
        self.assertEqual(len(files[SETUP_EXE]), size)
        self.assertEqual(zlib.crc32(files[SETUP_EXE]), crc)

    def test_call_order_and_arguments(self):
        # The 32-bit run time duplicates a handle of its own at the start;
        # the hand-over of the pin is checked by check_sealed.
        quiet = ("WriteFile", "WideCharToMultiByte", "CreateFileW", "GetFileInformationByHandleEx",
                 "SetFileInformationByHandle", "DuplicateHandle")
        calls = [c for c in self.result.calls if c.name not in quiet]
        names = [c.name for c in calls]
        self.assertEqual(names[:5], ["SetDefaultDllDirectories", "RegisterClassA", "CreateWindowExA",
                                     "SetWindowTextA", "CreateMutexA"])
        self.assertEqual(calls[0].dword(0), LOAD_LIBRARY_SEARCH_SYSTEM32)
        self.assertEqual(calls[3].arg(1), TABLE.app_title.encode("ascii"))
        self.assertEqual(calls[4].arg(2), b"Local\\" + WORK.encode("ascii"))
        self.assertIn(names[5], ("GetTempPath2W", "GetTempPathW"))
        # The temporary folder's descriptor is read before anything is
        # made: its owner and its DACL.
        self.assertEqual(names[6], "GetSecurityInfo")
        self.assertEqual([calls[6].dword(1), calls[6].dword(2)], [SE_FILE_OBJECT, OWNER_AND_DACL])
        made = creations(self.result)
        self.assertGreater(made[0].line, calls[6].line)
        check_sealed(self, self.result)
        self.assertEqual(names[-1], "ShellExecuteExA")
        check_launch(self, self.result)

    def test_one_write_per_file(self):
        # Each file's creation is followed by exactly one WriteFile of its
        # whole size, or by none for the test set's empty file: the payload
        # files from their resources, the setup program from its expansion.
        made = creations(self.result)[1:]
        writes = self.result.named("WriteFile")
        sizes = [len(set_bytes(name)) for name in PAYLOAD_FILES] + [fixture_expansion()[0]]
        for index, (o, size) in enumerate(zip(made, sizes)):
            end = made[index + 1].line if index + 1 < len(made) else self.result.launches[0].line
            self.assertEqual([w.dword(2) for w in writes if o.line < w.line < end], [size] if size else [], o.name)

    def test_application_window(self):
        (window,) = self.result.named("CreateWindowExA")
        self.assertEqual(window.arg(1), b"TApplication")
        self.assertEqual(window.arg(2), b"BrenvikServerSetup")
        self.assertEqual(window.dword(3), 0x90CA0000)  # popup, visible, caption, system menu, minimise box
        self.assertEqual((window.dword(6), window.dword(7)), (0, 0))

    def test_setup_program_started_in_work_folder_without_arguments(self):
        self.assertTrue(self.report_found, "the started setup program left no report")
        with open(os.path.join(self.result.work_folder(), REPORT), "rb") as f:
            folder, command_line = f.read().split(b"\r\n")[:2]
        self.assertEqual(folder, windows_path(WORK))
        self.assertRegex(command_line, rb'^"?' + re.escape(windows_path(WORK, SETUP_EXE)) + rb'"?\s*$')


class WorkFolderTest(unittest.TestCase):
    """How the working folder is found, made and reused."""

    def test_missing_parents_are_made_outermost_first(self):
        temp = wine.new_temp("missing-parents")
        with wine.temp_variable("T:\\a\\b\\"):
            result = wine.run(launcher("basic"), temp)
        self.assertEqual(result.exit_code, 0)
        self.assertEqual([c.arg(0) for c in result.named("CreateDirectoryA")], [windows_path("a"), windows_path("a", "b")])
        self.assertEqual([o.name for o in creations(result)][:1], [WORK.encode()])
        self.assertTrue(os.path.isfile(os.path.join(temp, "a", "b", WORK, SETUP_EXE)))

    def test_folder_of_an_earlier_run_is_made_anew(self):
        temp = wine.new_temp("made-anew")
        folder = os.path.join(temp, WORK)
        os.makedirs(os.path.join(folder, "inner"))
        with open(os.path.join(folder, PAYLOAD_FILES[0]), "wb") as f:
            f.write(b"x" * 10000)  # longer than the new content: no tail may stay
        with open(os.path.join(folder, "inner", "stray.txt"), "wb") as f:
            f.write(OLD)
        first = wine.run(launcher("basic"), temp)
        self.assertEqual(first.exit_code, 0, first.named("MessageBoxA"))
        self.assertEqual([o.name for o in creations(first)].count(WORK.encode()), 1)
        wine.wait_for_setup_program()
        files = without_report(first.work_files())
        self.assertEqual(files[PAYLOAD_FILES[0]], set_bytes(PAYLOAD_FILES[0]))
        self.assertEqual(sorted(os.listdir(folder)), sorted(OWN_FILES + [REPORT]))

        # The folder that the first run sealed is removed and made again.
        second = wine.run(launcher("basic"), temp)
        wine.wait_for_setup_program()
        self.assertEqual(second.exit_code, 0, second.named("MessageBoxA"))
        self.assertEqual([o.name for o in creations(second)].count(WORK.encode()), 1)
        check_sealed(self, second)
        self.assertEqual(without_report(second.work_files()), files)
        self.assertEqual(sorted(files), sorted(OWN_FILES))


def work_file(temp, name, data):
    folder = os.path.join(temp, WORK)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


OLD = b"left from an earlier run\r\n"
MISSING_DRIVE = "Q:\\"
HOLD = os.environ.get("HOLD_FILE")


def holding(name):
    """A case's setup: the payload file `name` held open by another process."""
    def hold(temp):
        work_file(temp, name, OLD)
        return wine.held_open(HOLD, windows_path(WORK, name).decode(), os.path.join(temp, "held"),
                              windows_path("held").decode())
    return hold


def read_only(name):
    def protect(temp):
        return wine.immutable(work_file(temp, name, OLD))
    return protect


def stale_setup(temp):
    work_file(temp, SETUP_EXE, OLD)


# tmpfs counts its size in whole pages, a file taking as many as it touches.
PAGE = os.sysconf("SC_PAGE_SIZE")


def pages(size):
    return -(-size // PAGE)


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


def path_text(*names):
    return windows_path(WORK, *names)


ALL_ROWS = list(range(1, len(PAYLOAD_FILES) + 1))
FIRST = PAYLOAD_FILES[0]
# Two rows that are neither packed nor read by the setup program.
TEXT, HELD_TEXT = [row.file for row in TABLE.rows if not row.plain][:2]
# The row that the variant no_test4 leaves out (0-based).
LEFT_OUT_ROW = 3
# A volume that holds the rows of the set and the setup program but for its
# last page.
ALL_BUT_THE_SETUP_PROGRAM = (sum(pages(len(set_bytes(name))) for name in PAYLOAD_FILES)
                             + pages(fixture_expansion()[0]) - 1) * PAGE
NOT_REMOVABLE = b"Kann den Arbeitsordner " + windows_path(WORK) + b" nicht entfernen."

# A way for the run to fail: the variant run, the setup of the temporary
# folder (which may return a context to run inside), the box's class and
# message, the payload rows written from the set (1-based), and what the
# named files hold afterwards (None: absent, OLD: as the setup left it).
Failure = collections.namedtuple("Failure", "label variant setup class_name message written files")
FAILURES = [
    Failure("file where the working folder should be", "basic", file_in_place_of_folder,
            "EFCreateError", b"Kann Datei " + path_text(FIRST) + b" nicht erstellen.", [], {}),
    # Every row is looked up before anything is written.
    Failure("build without the fourth row", "no_test4", None,
            "EResNotFound", b"Ressource " + TABLE.rows[LEFT_OUT_ROW].resource.encode() + b" nicht gefunden.",
            [], {}),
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


def outside_file(temp):
    """A file beside the working folder, holding OLD."""
    path = os.path.join(temp, "outside.txt")
    with open(path, "wb") as f:
        f.write(OLD)
    return path


def check_hard_links(test, names):
    """A hard link to a file outside, planted under each name in turn: the
    outside file stays as it was, its read-only flag too (which belongs to
    the file, not to the name), and the set is written and launched."""
    for name in names:
        for read_only in (False, True):
            with test.subTest(name, read_only=read_only):
                temp = wine.new_temp("hard-link")
                outside = outside_file(temp)
                if read_only:
                    # Wine's read-only flag is the file's lack of write permissions.
                    os.chmod(outside, 0o444)
                os.makedirs(os.path.join(temp, WORK))
                os.link(outside, os.path.join(temp, WORK, name))
                result = wine.run(launcher("basic"), temp)
                wine.wait_for_setup_program()
                test.assertEqual(result.exit_code, 0, result.named("MessageBoxA"))
                with open(outside, "rb") as f:
                    test.assertEqual(f.read(), OLD)
                test.assertEqual(os.stat(outside).st_mode & 0o222 == 0, read_only)
                files = result.work_files()
                for payload in PAYLOAD_FILES:
                    test.assertEqual(files[payload], set_bytes(payload), payload)
                test.assertEqual(len(files[SETUP_EXE]), fixture_expansion()[0])
                test.assertEqual(len(result.named("ShellExecuteExA")), 1)


def wine_attrib(*args):
    """Runs Wine's attrib in the launcher's prefix; returns what it printed."""
    return subprocess.run([wine_runner.WINE64, "attrib", *args], env=wine.launcher_env(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True,
                          timeout=wine.START_TIMEOUT).stdout


def marked(*flags):
    """A stray entry's marks, given one at a time: Wine's attrib takes only
    the last of several."""
    def mark(path, windows):
        for flag in flags:
            wine_attrib("+" + flag, windows)
    return mark


def read_only_folder(path, windows):
    # Wine keeps no read-only mark of a folder (attrib +r leaves it as it
    # was); it shows a folder that no one may write to as read-only.
    os.chmod(path, 0o555)


# Entries left in an earlier working folder that go as a plain file goes:
# the name, whether it is a folder (holding a file), how it is marked, and
# the letters that attrib then shows for it.
StrayEntry = collections.namedtuple("StrayEntry", "label name folder mark letters")
STRAY_ENTRIES = [
    StrayEntry("read-only folder", "read-only", True, read_only_folder, "R"),
    StrayEntry("hidden file", "hidden.dll", False, marked("h"), "H"),
    StrayEntry("system file", "system.dll", False, marked("s"), "S"),
    StrayEntry("hidden, system and read-only file", "all.dll", False, marked("h", "s", "r"), "HRS"),
    StrayEntry("hidden system folder", "hidden", True, marked("h", "s"), "HS"),
]


def check_stray_entries(test):
    """Each stray entry, in an earlier folder of its own: it is removed, and
    the run does the whole job."""
    for entry in STRAY_ENTRIES:
        with test.subTest(entry.label):
            temp = wine.new_temp("stray")
            path = os.path.join(temp, WORK, entry.name)
            if entry.folder:
                os.makedirs(path)
                with open(os.path.join(path, "inner.dll"), "wb") as f:
                    f.write(b"MZ planted")
            else:
                work_file(temp, entry.name, b"MZ planted")
            windows = path_text(entry.name).decode()
            entry.mark(path, windows)
            shown = wine_attrib(windows).split(b"T:")[0]
            test.assertEqual(sorted(entry.letters), sorted(chr(b) for b in shown if chr(b) in "HRS"))
            try:
                result = wine.run(launcher("basic"), temp)
                wine.wait_for_setup_program()
            finally:
                if os.path.isdir(path):
                    os.chmod(path, 0o755)
            test.assertEqual(result.exit_code, 0, result.named("MessageBoxA"))
            test.assertEqual(sorted(os.listdir(os.path.join(temp, WORK))), sorted(PAYLOAD_FILES + [SETUP_EXE, REPORT]))


class SafeFormTest(unittest.TestCase):
    """The working folder holds nothing but what the program writes, and a
    temporary folder path without an exact ANSI form still works."""

    def test_planted_entries_are_removed_before_the_payload_is_written(self):
        temp = wine.new_temp("planted")
        work_file(temp, "version.dll", b"MZ planted")
        local = os.path.join(temp, WORK, SETUP_EXE + ".Local")
        os.makedirs(os.path.join(local, "inner"))
        with open(os.path.join(local, "inner", "comctl32.dll"), "wb") as f:
            f.write(b"MZ planted")
        with open(os.path.join(temp, "beside.txt"), "wb") as f:
            f.write(OLD)
        planted = sum(len(folders) + len(files) for _, folders, files in os.walk(os.path.join(temp, WORK)))
        result = wine.run(launcher("basic"), temp)
        wine.wait_for_setup_program()
        self.assertEqual(result.exit_code, 0)
        self.assertEqual(sorted(without_report(result.work_files())), sorted(PAYLOAD_FILES + [SETUP_EXE]))
        self.assertEqual(sorted(os.listdir(os.path.join(temp, WORK))),
                         sorted(PAYLOAD_FILES + [SETUP_EXE, REPORT]))
        with open(os.path.join(temp, "beside.txt"), "rb") as f:
            self.assertEqual(f.read(), OLD)
        # Each entry, the folders' and the working folder's own included, is
        # deleted through its own handle, before the first payload file.
        deletions = [c for c in result.named("SetFileInformationByHandle") if c.retval]
        self.assertEqual(len(deletions), planted + 1)
        first_deletion = next(c for c in result.calls if c.name == "SetFileInformationByHandle")
        self.assertLess(first_deletion.line, creations(result)[0].line)

    def test_entries_are_removed_as_themselves(self):
        # Names that the path rules would change (a trailing dot or space),
        # a read-only file, and a folder within a folder.
        temp = wine.new_temp("odd-names")
        for name in ("dot.", "space ", "read-only.dll"):
            work_file(temp, name, b"MZ planted")
        os.chmod(os.path.join(temp, WORK, "read-only.dll"), 0o444)
        os.makedirs(os.path.join(temp, WORK, "outer.", "inner "))
        with open(os.path.join(temp, WORK, "outer.", "inner ", "x."), "wb") as f:
            f.write(b"MZ planted")
        result = wine.run(launcher("basic"), temp)
        wine.wait_for_setup_program()
        self.assertEqual(result.exit_code, 0, result.named("MessageBoxA"))
        self.assertEqual(sorted(os.listdir(os.path.join(temp, WORK))), sorted(PAYLOAD_FILES + [SETUP_EXE, REPORT]))

    def test_stray_entries_go_as_plain_files_do(self):
        check_stray_entries(self)

    def test_file_link_among_the_entries_is_refused(self):
        # Wine's DeleteFile would remove the file that the link names.
        temp = wine.new_temp("file-link-entry")
        target = self.make_target(temp)
        os.makedirs(os.path.join(temp, WORK))
        os.symlink(os.path.join(target, "keep.txt"), os.path.join(temp, WORK, "linked.dll"))
        self.check_link_refused(temp, path_text("linked.dll"), target)

    def check_link_refused(self, temp, link, target):
        result = wine.run(launcher("basic"), temp)
        self.assertEqual(result.exit_code, 1)
        (box,) = result.named("MessageBoxA")
        self.assertRegex(box.arg(1), box_pattern("EOSError", b"Kann " + link + b" nicht entfernen."))
        self.assertEqual(creations(result), [])
        self.assertEqual(result.named("ShellExecuteExA"), [])
        self.assertEqual(os.listdir(target), ["keep.txt"])
        with open(os.path.join(target, "keep.txt"), "rb") as f:
            self.assertEqual(f.read(), OLD)

    def make_target(self, temp):
        target = os.path.join(temp, "target")
        os.makedirs(target)
        with open(os.path.join(target, "keep.txt"), "wb") as f:
            f.write(OLD)
        return target

    def test_folder_link_among_the_entries_is_refused(self):
        temp = wine.new_temp("link-entry")
        target = self.make_target(temp)
        os.makedirs(os.path.join(temp, WORK))
        os.symlink(target, os.path.join(temp, WORK, "linked"))
        self.check_link_refused(temp, path_text("linked"), target)

    def test_working_folder_that_is_a_link_is_refused(self):
        temp = wine.new_temp("link-folder")
        target = self.make_target(temp)
        os.symlink(target, os.path.join(temp, WORK))
        self.check_link_refused(temp, windows_path(WORK), target)

    def test_hard_links_planted_under_the_programs_names(self):
        check_hard_links(self, (TEXT, SETUP_EXE))

    def test_symbolic_link_planted_as_a_payload_file_is_refused(self):
        temp = wine.new_temp("file-link")
        target = self.make_target(temp)
        os.makedirs(os.path.join(temp, WORK))
        os.symlink(os.path.join(target, "keep.txt"), os.path.join(temp, WORK, SETUP_EX))
        self.check_link_refused(temp, path_text(SETUP_EX), target)

    def check_temp_folder(self, label, unix_name, locale=None, launch_by_short_path=False):
        temp = wine.new_temp(label)
        os.makedirs(os.path.join(temp, unix_name))
        with wine.temp_variable(TEMP_DRIVE_PATH + unix_name + "\\"):
            result = wine.run(launcher("basic"), temp, locale=locale)
        wine.wait_for_setup_program()
        boxes = result.named("MessageBoxA")
        if launch_by_short_path and boxes:
            # Wine cannot start a program by a short path whose long form,
            # with its folder as the directory, reaches MAX_PATH
            # (launch_probe.py shows it); Windows can. The set is written and
            # expanded all the same, and only the launch's box may follow,
            # with 2 or 3 from 64-bit Wine and 11 from 32-bit Wine.
            (box,) = boxes
            self.assertRegex(box.arg(1), box_pattern("EOSError", re.compile(
                b"Kann Datei " + re.escape(TEMP_DRIVE_PATH.encode()) + rb"\S+" + re.escape(b"\\" + SETUP_EXE.encode())
                + rb" nicht ausf\xfchren \(Fehler (?:2|3|11)\)\.")))
            self.assertEqual(len(result.named("ShellExecuteExA")), 1)
        else:
            self.assertEqual(result.exit_code, 0, boxes)
        folder = os.path.join(temp, unix_name, WORK)
        self.assertEqual(sorted(n for n in os.listdir(folder) if n != REPORT), sorted(PAYLOAD_FILES + [SETUP_EXE]))
        return result

    def test_long_temporary_folder(self):
        for length in (200, 235, 258):
            with self.subTest(length=length):
                # T:\ + name + \ is the whole temporary folder path.
                result = self.check_temp_folder("long", "d" * (length - 4), launch_by_short_path=length > 200)
                self.assertTrue(all(len(launch.file) < 260 for launch in result.launches))

    def test_temporary_folder_outside_the_ansi_code_page(self):
        result = self.check_temp_folder("non-ansi", "Temp-\u0142")
        self.assertEqual(len(result.named("GetShortPathNameW")), 1)

    def test_ansi_code_page_utf8(self):
        # Where the ANSI code page is UTF-8, the conversion flags that other
        # code pages take are refused; the folder still has its exact form.
        # (Wine's ANSI file calls in that locale take no non-ASCII path, so
        # the name here is ASCII; the conversion of others is a unit test's.)
        result = self.check_temp_folder("utf8", "Temp", locale="hi_IN.UTF-8")
        temp_folder = TEMP_DRIVE_PATH.encode() + b"Temp\\"
        conversions = [c for c in result.named("WideCharToMultiByte") if c.arg(2) == temp_folder]
        self.assertEqual(len(conversions), 2)  # the size, then the text
        for c in conversions:
            # Code page, flags, default character, the flag that it was used.
            self.assertEqual([c.dword(0), c.dword(1), c.dword(6), c.dword(7)], [CP_UTF8, WC_ERR_INVALID_CHARS, 0, 0])
        self.assertEqual(result.named("GetShortPathNameW"), [])
        self.assertEqual([launch.file for launch in result.launches], [windows_path("Temp", WORK, SETUP_EXE)])

    @unittest.skipUnless(AS_ROOT, "mounting a small volume needs root")
    def test_short_write(self):
        # A volume that holds half of the launcher's first payload file.
        unpacked = wine.new_temp("full-disk-set")
        subprocess.run([os.environ["HOST_HZL"], "unpack", os.environ["LAUNCHER_DEMO"], unpacked], check=True,
                       stdout=subprocess.DEVNULL)
        half = max(1, pages(os.path.getsize(os.path.join(unpacked, FIRST))) // 2) * PAGE
        temp = wine.new_temp("full-disk")
        with wine.small_volume(temp, str(half)):
            result = wine.run(os.environ["LAUNCHER_DEMO"], temp)
            files = result.work_files()
        self.assertEqual(result.exit_code, 1)
        (box,) = result.named("MessageBoxA")
        self.assertRegex(box.arg(1), box_pattern("EWriteError", b"Stream-Write-Fehler ."))
        self.assertEqual(result.named("ShellExecuteExA"), [])
        self.assertIn(FIRST, files)  # written in part, and kept
        self.assertNotIn(PAYLOAD_FILES[-1], files)

    def test_temporary_folder_that_cannot_be_had(self):
        # Wine gives no temporary folder path at all from 259 characters on.
        temp = wine.new_temp("too-long")
        name = "\\".join(["d" * 100] * 3)
        os.makedirs(os.path.join(temp, *name.split("\\")))
        with wine.temp_variable(TEMP_DRIVE_PATH + name + "\\"):
            result = wine.run(launcher("basic"), temp)
        self.assertEqual(result.exit_code, 1)
        (box,) = result.named("MessageBoxA")
        self.assertRegex(box.arg(1), box_pattern("EOSError", b"Der tempor\xe4re Ordner kann nicht ermittelt werden."))
        self.assertEqual(result.named("CreateDirectoryA") + creations(result), [])


class DemoSetChecks:
    """The shipped launcher with the demo set does the whole job: its set is
    written and its setup program expanded byte-exact, started in the working
    folder without arguments, and installs the set."""

    def check_whole_job(self, program=None):
        demo_set = os.environ["DEMO_SET"]
        installed = wine.drive_c_path(wine.setup_list_value(os.path.join(demo_set, TABLE.installation_list),
                                                            "defaultPath"))
        shutil.rmtree(installed, ignore_errors=True)
        temp = wine.new_temp("demo-set")
        result = wine.run(program or os.environ["LAUNCHER_DEMO"], temp)
        self.assertEqual(result.exit_code, 0)
        report = os.path.join(temp, "setup-report.txt")
        self.assertTrue(wine.wait_for_file(report))
        wine.wait_for_setup_program()

        check_sealed(self, result)
        # The DLL search is restricted before anything else, the window's class included.
        # (The 32-bit run time duplicates a handle of its own before it.)
        first = [c.name for c in result.calls if c.name not in ("WideCharToMultiByte", "DuplicateHandle")][:3]
        self.assertEqual(first, ["SetDefaultDllDirectories", "RegisterClassA", "CreateWindowExA"])
        files = result.work_files()
        for name in PAYLOAD_FILES:
            with open(os.path.join(demo_set, name), "rb") as f:
                self.assertEqual(files[name], f.read(), name)
        with open(os.environ["DEMO_SETUP"], "rb") as f:
            self.assertEqual(files[SETUP_EXE], f.read())
        check_launch(self, result)
        with open(report, "rb") as f:
            lines = f.read().split(b"\r\n")
        self.assertEqual(lines[0], b"current folder: " + windows_path(WORK))
        self.assertEqual(lines[1], b'command line: "' + windows_path(WORK, SETUP_EXE) + b'"')
        self.assertEqual(lines[2], image_line(files[SETUP_EXE]))
        self.assertIn(b"installed", lines)
        for name, source in wine.read_sources(os.path.join(demo_set, "sources.txt")).items():
            with self.subTest(name), open(os.path.join(installed, name), "rb") as got, open(source, "rb") as want:
                self.assertEqual(got.read(), want.read())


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


# A file rewritten in place, keeping its size and CRC-32, while the launcher
# is held at the count-th call of call. No process of the user can do this
# on Windows: the file is sealed, and its creating handle shares nothing;
# under Wine, which enforces no descriptor, a Unix process can.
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
    """A file of an earlier run that another process holds without sharing,
    as a scanner does for a moment, is let go once the launcher's trace
    shows two failed opens of it: the launcher tries again, removes it and
    does the whole job."""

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


# A launcher started in a window station by in_window_station: the
# station, the variant, whether the box is shown, the exit code and whether
# the setup program is started. A station of the test's own is made as a
# service's is, not shown.
Station = collections.namedtuple("Station", "label station variant box exit_code launched")
STATIONS = [
    Station("failure on the station that is shown", "WinSta0", "no_test4", True, 1, False),
    Station("failure on a station that is not shown", "BrenvikHidden", "no_test4", False, 1, False),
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
                    self.assertRegex(boxes[0].arg(1), box_pattern(
                        "EResNotFound", b"Ressource " + TABLE.rows[LEFT_OUT_ROW].resource.encode() + b" nicht gefunden."))
                self.assertEqual(len(result.named("ShellExecuteExA")), 1 if case.launched else 0)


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
    """Two launchers started at the same moment, in the same folder: each
    either asks for the launch of a complete setup program and ends with 0, or
    shows its box and ends with 1; at least one of them succeeds, and neither
    leaves a file that is not what the set holds."""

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


class DemoSetTest(DemoSetChecks, unittest.TestCase):
    def test_whole_job(self):
        self.check_whole_job()


class HzlBuildTest(DemoSetChecks, unittest.TestCase):
    """A launcher that the host's hzl build writes from the stub and the demo
    set, in a folder of its own, does the whole job."""

    @unittest.skipUnless(os.path.exists(os.path.join(os.environ["DEMO_SET"], "sources.txt")),
                         "the launcher carries a packager's set, not the demo set")
    def test_whole_job(self):
        folder = wine.new_temp("hzl-build")
        program = os.path.join(folder, "BrenvikServerSetup.exe")
        subprocess.run([os.environ["HOST_HZL"], "build", "--stub", os.environ["LAUNCHER_STUB"],
                        os.environ["DEMO_SET"], program], check=True, stdout=subprocess.DEVNULL)
        self.check_whole_job(program)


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
