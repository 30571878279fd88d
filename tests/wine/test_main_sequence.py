"""The launcher's normal run under Wine: its calls in order, the files it
writes, and how it finds, makes and reuses the working folder."""
import os
import re
import unittest
import zlib

import launcher_runs as wine
from launcher_runs import windows_path
from launcher_test_lib import (OLD, OWN_FILES, PAYLOAD_FILES, REPORT, SETUP_EXE, TABLE, WORK, check_launch,
                              check_sealed, creations, fixture_expansion, launcher, set_bytes, without_report,
                              setUpModule, tearDownModule)

LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800


SE_FILE_OBJECT = 1
OWNER_AND_DACL = 0x5  # OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION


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
