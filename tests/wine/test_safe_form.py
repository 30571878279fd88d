"""What the launcher under Wine leaves in the working folder, and the
temporary folders it copes with: planted entries and links, odd names, long
and non-ANSI paths, a full volume."""
import collections
import os
import re
import subprocess
import unittest

import launcher_runs as wine
import wine_runner
from launcher_runs import windows_path
from launcher_test_lib import (AS_ROOT, FIRST, OLD, PAGE, PAYLOAD_FILES, REPORT, SETUP_EX, SETUP_EXE, TEMP_DRIVE_PATH,
                              TEXT, WORK, box_pattern, creations, fixture_expansion, launcher, pages, path_text,
                              set_bytes, without_report, work_file, setUpModule, tearDownModule)

CP_UTF8 = 65001
WC_ERR_INVALID_CHARS = 0x80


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
            # Wine cannot start a program by a short path whose long form
            # reaches MAX_PATH (launch_probe.py shows it): the set is written
            # all the same, and the box gives 2 or 3 (64-bit Wine) or 11.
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
        # A UTF-8 ANSI code page refuses the other code pages' conversion
        # flags. Wine's ANSI file calls there take no non-ASCII path, so the
        # name is ASCII; a unit test converts others.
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
