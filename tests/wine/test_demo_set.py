"""The shipped launcher, and one that hzl build writes from the stub, doing
the whole job with the demo set under Wine."""
import os
import shutil
import subprocess
import unittest

import launcher_runs as wine
from launcher_runs import windows_path
from launcher_test_lib import (PAYLOAD_FILES, SETUP_EXE, TABLE, WORK, check_launch, check_sealed, image_line,
                              setUpModule, tearDownModule)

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
