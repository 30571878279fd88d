"""What the end-to-end tests of the launcher under Wine share: the build's
payload table and launcher variants, the test set's bytes, and the checks
of a run's trace that several groups make."""
import collections
import os
import re
import zlib

import launcher_runs as wine
from launcher_runs import windows_path

VARIANTS = os.environ["LAUNCHER_VARIANTS"]
TEST_SET = os.environ["TEST_SET"]
# Some cases make a file unchangeable (chattr) or mount a small volume.
AS_ROOT = os.geteuid() == 0

TABLE = wine.payload()
WORK = TABLE.work_folder
PAYLOAD_FILES = TABLE.files()
SETUP_EX = TABLE.compressed_setup_program
SETUP_EXE = TABLE.setup_program
REPORT = "report.txt"
TEMP_DRIVE_PATH = wine.TEMP_DRIVE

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
# The rights that change an entry or its descriptor: write data or add a
# file, append or add a folder, write EA and attributes, delete a child,
# DELETE, WRITE_DAC, WRITE_OWNER, MAXIMUM_ALLOWED, GENERIC_ALL, GENERIC_WRITE.
CHANGING_ACCESS = 0x2 | 0x4 | 0x10 | 0x100 | 0x40 | 0x10000 | 0x40000 | 0x80000 | 0x2000000 | 0x10000000 | 0x40000000
SEE_MASK_NOCLOSEPROCESS = 0x40
SW_SHOW = 5


def launcher(variant):
    return os.path.join(VARIANTS, variant, "BrenvikServerSetup.exe")


# A variant of variants.txt, as the build wrote it with its paths filled
# in: the compressed setup program in its setup row (its other rows are the
# test set's), and the resource of the row it leaves out, or "".
Variant = collections.namedtuple("Variant", "setup left_out")


def read_variants(path):
    with open(path, encoding="utf-8") as f:
        rows = [line.split("|") for line in f.read().splitlines()]
    return {name: Variant(setup, left_out) for name, setup, left_out in rows}


VARIANT_TABLE = read_variants(os.path.join(VARIANTS, "variants.txt"))


def set_bytes(name, variant="basic"):
    """The bytes that a variant carries for a payload file."""
    path = VARIANT_TABLE[variant].setup if name == SETUP_EX else os.path.join(TEST_SET, name)
    with open(path, "rb") as f:
        return f.read()


def fixture_expansion():
    """The expanded size and CRC-32 that the fixtures' table of expansions
    gives for the program packed in the variant basic's setup row."""
    fixture = VARIANT_TABLE["basic"].setup
    table = os.path.join(os.path.dirname(fixture), "expansions.txt")
    name = os.path.basename(fixture)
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


def creations(result):
    """The launcher's NtCreateFile calls that created an entry relative to a
    folder's handle: the working folder and its files (the temporary
    folder's missing parents are made by path)."""
    return [o for o in result.file_opens if o.disp == DISP_CREATE and o.root != 0]


def check_sealed(test, result, launched=True):
    """The folder and then each file were created new with a descriptor,
    each relative to its parent's handle; no later open asked for a change;
    the last look came before the launch, and the folder's handle went to
    the started program."""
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


# unittest runs these once in each module that imports them.
def setUpModule():
    wine.start_server()


def tearDownModule():
    wine.stop_server()


def work_file(temp, name, data):
    folder = os.path.join(temp, WORK)
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


OLD = b"left from an earlier run\r\n"
HOLD = os.environ.get("HOLD_FILE")


def holding(name):
    """A case's setup: the payload file `name` held open by another process."""
    def hold(temp):
        work_file(temp, name, OLD)
        return wine.held_open(HOLD, windows_path(WORK, name).decode(), os.path.join(temp, "held"),
                              windows_path("held").decode())
    return hold


# tmpfs counts its size in whole pages, a file taking as many as it touches.
PAGE = os.sysconf("SC_PAGE_SIZE")


def pages(size):
    return -(-size // PAGE)


def path_text(*names):
    return windows_path(WORK, *names)


FIRST = PAYLOAD_FILES[0]
# Two rows that are neither packed nor read by the setup program.
TEXT, HELD_TEXT = [row.file for row in TABLE.rows if not row.plain][:2]
