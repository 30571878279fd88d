"""Runs of the launcher under Wine for the tests and scripts, read back
from three sources: the files a run left in its temporary folder, its exit
code, and a trace of what the launcher's own process did: the Win32 calls
it made (WINEDEBUG=+relay, filtered to the calls listed in RELAY_CALLS),
its NtCreateFile calls (+file) and its requests to the shell (+exec).

All runs share one Wine prefix (WINE_LAUNCHER_PREFIX), with one wineserver
kept alive for the whole test program, so a 64-bit run costs a fraction of a
second. Where qemu-user runs 32-bit code, WINE_START_TIMEOUT gives the
seconds that one run may take. Each run gets a fresh temporary folder: the prefix's T: drive points at
it, and TMP and TEMP are T:\\ unless a run asks for another value. Runs
therefore must not overlap (ctest keeps them apart with a resource lock).
The payload table of the launcher's build comes from PAYLOAD_TABLE.
"""
import contextlib
import functools
import os
import shutil
import subprocess
import time
from dataclasses import dataclass, field

import payload_table
from relay_trace import parse_file_opens, parse_launches, parse_trace
from wine_runner import TEMP_DRIVE, wine_env, wine_loader
import wine_runner

PREFIX = os.environ.get("WINE_LAUNCHER_PREFIX", "")
RUNS = PREFIX + "-runs"
START_TIMEOUT = int(os.environ.get("WINE_START_TIMEOUT", "60"))
# The channels of a traced run.
TRACED = "-all,+relay,+file,+exec,+pid"

RELAY_CALLS = [
    "kernel32.SetDefaultDllDirectories", "kernel32.CreateMutexA", "kernel32.GetTempPathW", "kernel32.GetTempPath2W",
    "kernel32.GetShortPathNameW", "kernel32.GetFileAttributesA", "kernel32.CreateDirectoryA",
    "kernel32.CreateDirectoryW", "kernel32.CreateFileA", "kernel32.CreateFileW", "kernel32.WriteFile",
    "kernel32.DeleteFileA", "kernel32.SetFileInformationByHandle", "kernel32.GetFileInformationByHandleEx",
    "kernel32.WideCharToMultiByte", "kernel32.DuplicateHandle", "advapi32.GetSecurityInfo", "shell32.ShellExecuteExA",
    "user32.MessageBoxA", "user32.RegisterClassA", "user32.CreateWindowExA", "user32.SetWindowTextA",
]

@dataclass
class RunResult:
    exit_code: int
    calls: list
    temp: str                      # the Unix folder behind T:
    trace: str = field(repr=False)
    file_opens: list = field(default_factory=list, repr=False)
    launches: list = field(default_factory=list)

    def named(self, name):
        return [c for c in self.calls if c.name == name]

    def work_folder(self):
        return os.path.join(self.temp, payload().work_folder)

    def work_files(self):
        """The working folder's files and their bytes."""
        folder = self.work_folder()
        if not os.path.isdir(folder):
            return {}
        files = {}
        for name in sorted(os.listdir(folder)):
            path = os.path.join(folder, name)
            if os.path.isfile(path):
                with open(path, "rb") as f:
                    files[name] = f.read()
        return files


def windows_path(*parts):
    """The launcher's view of a path below the temporary folder, as bytes."""
    return (TEMP_DRIVE + "\\".join(parts)).encode("ascii")


@functools.lru_cache(maxsize=None)
def payload():
    """The payload table of the launcher's build."""
    return payload_table.read(os.environ["PAYLOAD_TABLE"])


def launcher_prefix():
    """The prefix of the launcher's runs; the scripts and ctest name one in
    the build folder."""
    if not PREFIX:
        raise RuntimeError("WINE_LAUNCHER_PREFIX names no prefix for the launcher's runs")
    return PREFIX


def launcher_env(debug="-all"):
    """The environment of a run in the launcher's prefix."""
    return wine_env(launcher_prefix(), debug)


def reg_add(key, name, value, kind="REG_SZ"):
    wine_runner.reg_add(launcher_prefix(), key, name, value, kind)


def prepare_prefix():
    # A copy of an older template is made anew, without this marker; the
    # marker holds the traced calls, so that a changed list is set again.
    wine_runner.make_prefix(launcher_prefix())
    marker = os.path.join(PREFIX, ".launcher-ready")
    relay = ";".join(RELAY_CALLS)
    if os.path.exists(marker):
        with open(marker, encoding="ascii") as f:
            if f.read() == relay:
                return
    reg_add(r"HKCU\Software\Wine\Debug", "RelayInclude", relay)
    # A virtual desktop draws captions and closes windows quickly.
    reg_add(r"HKCU\Software\Wine\Explorer", "Desktop", "Default")
    reg_add(r"HKCU\Software\Wine\Explorer\Desktops", "Default", "800x600")
    wine_runner.wait_for_server(launcher_prefix())
    with open(marker, "w", encoding="ascii") as f:
        f.write(relay)


def start_server():
    """Prepares the launcher's prefix and keeps a wineserver alive for it."""
    prepare_prefix()
    wine_runner.keep_server(PREFIX)


def stop_server():
    wine_runner.end_server(PREFIX)


def new_temp(name):
    """A fresh temporary folder for a run, behind the T: drive."""
    prefix = launcher_prefix()
    temp = os.path.join(RUNS, name)
    shutil.rmtree(temp, ignore_errors=True)
    os.makedirs(temp)
    wine_runner.point_temp_drive(prefix, temp)
    return temp


@contextlib.contextmanager
def temp_variable(value):
    """Sets TMP and TEMP of the Windows user for the runs inside."""
    for name in ("TMP", "TEMP"):
        reg_add(r"HKCU\Environment", name, value)
    try:
        yield
    finally:
        for name in ("TMP", "TEMP"):
            reg_add(r"HKCU\Environment", name, TEMP_DRIVE)


def _trace_path(temp, suffix=""):
    return os.path.join(os.path.dirname(temp), os.path.basename(temp) + suffix + ".trace")


def _start_traced(command, trace_file, env=None):
    """Starts a Windows program (command: the program and its arguments)
    with its relay trace going to trace_file."""
    return subprocess.Popen([wine_loader(command[0]), *command], env=env or launcher_env(TRACED),
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=trace_file)


def _traced_result(exit_code, trace_path, temp):
    with open(trace_path, "rb") as f:
        trace = f.read().decode("latin-1")
    return RunResult(exit_code, parse_trace(trace), temp, trace, parse_file_opens(trace), parse_launches(trace))


def wait_until(condition, timeout=START_TIMEOUT, given_up=lambda: False):
    """Polls condition() until it holds, and tells whether it did: False
    once timeout seconds have passed or given_up() holds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if given_up() or time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


def _wait_for_signal(process, signal, failure):
    """Waits until the process has created the file signal."""
    if not wait_until(lambda: os.path.exists(signal), given_up=lambda: process.poll() is not None):
        raise RuntimeError(failure)


def _run_traced(command, temp, timeout, env=None):
    with open(_trace_path(temp), "wb") as trace_file:
        exit_code = _start_traced(command, trace_file, env).wait(timeout=timeout)
    return _traced_result(exit_code, _trace_path(temp), temp)


def run(program, temp, timeout=START_TIMEOUT, locale=None):
    """Runs the program once with the given temporary folder (from new_temp)
    and returns what it did. Wine takes the program's Windows locale, and so
    its ANSI code page, from the Unix locale given (hi_IN.UTF-8: UTF-8)."""
    env = launcher_env(TRACED)
    if locale:
        env["LC_ALL"] = locale
    return _run_traced([program], temp, timeout, env)


def run_with(starter, args, temp, timeout=START_TIMEOUT):
    """Runs the Windows program starter with args, which starts the program
    to trace (say, in another window station), and returns what that
    program did."""
    return _run_traced([starter, *args], temp, timeout)


def run_held(program, temp, holder, call, count, action, timeout=START_TIMEOUT):
    """Runs the program once, held by the holder program (hold_at_call) at
    the count-th call of call ("dll.Function"), calls action() while it is
    held there, and returns what the run did."""
    dll, function = call.split(".")
    signal = os.path.join(temp, "held")
    with open(_trace_path(temp), "wb") as trace_file:
        process = _start_traced([holder, dll + ".dll", function, str(count), TEMP_DRIVE + "held", program],
                                trace_file)
        try:
            _wait_for_signal(process, signal, f"the program was not held at {call}")
            action()
        finally:
            if os.path.exists(signal):
                os.remove(signal)
            exit_code = process.wait(timeout=timeout)
    return _traced_result(exit_code, _trace_path(temp), temp)


def run_watched(program, temp, until, action, timeout=START_TIMEOUT):
    """Runs the program once, reads its trace as it grows, calls action()
    once the calls traced so far meet until(calls), and returns what the run
    did. The action is never called when the run ends first."""
    path = _trace_path(temp)
    acted = False

    def ended_or_acted():
        nonlocal acted
        if process.poll() is not None:
            return True
        if not acted:
            with open(path, "rb") as f:
                trace = f.read().decode("latin-1")
            # Only lines written whole.
            if until(parse_trace(trace[:trace.rfind("\n") + 1])):
                action()
                acted = True
        return False

    with open(path, "wb") as trace_file:
        process = _start_traced([program], trace_file)
        if not wait_until(ended_or_acted, timeout):
            process.kill()
            raise TimeoutError(f"{program} did not end")
    return _traced_result(process.wait(), path, temp)


def run_together(program, temp, count, timeout=START_TIMEOUT):
    """Starts the program count times at once with the same temporary folder
    and returns what each run did, in the order they were started."""
    runs = []
    for index in range(count):
        trace_file = open(_trace_path(temp, f"-{index}"), "wb")
        runs.append((_start_traced([program], trace_file), trace_file))
    results = []
    for index, (process, trace_file) in enumerate(runs):
        exit_code = process.wait(timeout=timeout)
        trace_file.close()
        results.append(_traced_result(exit_code, _trace_path(temp, f"-{index}"), temp))
    return results


def wait_for_file(path, timeout=START_TIMEOUT):
    """Waits for a started child process to leave a file behind."""
    if not wait_until(lambda: os.path.exists(path) and os.path.getsize(path) > 0, timeout):
        return False
    # Its writer may not have closed it yet.
    time.sleep(0.2)
    return True


def _runs_in_prefix(pid, prefix):
    try:
        with open(f"/proc/{pid}/environ", "rb") as f:
            environ = f.read().split(b"\0")
    except OSError:
        return False
    return ("WINEPREFIX=" + os.path.abspath(prefix)).encode() in environ


def wait_for_setup_program(timeout=START_TIMEOUT):
    """Waits until no setup program started from a working folder runs in
    the launcher's prefix; other prefixes' runs are not looked at."""
    # Its Windows path as ps shows it: the folder, a separator, the program.
    pattern = payload().work_folder + "." + payload().setup_program.replace(".", r"\.")

    def ended():
        found = subprocess.run(["pgrep", "-f", pattern], stdout=subprocess.PIPE, text=True).stdout.split()
        return not any(_runs_in_prefix(pid, launcher_prefix()) for pid in found)

    if not wait_until(ended, timeout):
        raise TimeoutError("the started setup program did not end")


def run_program(program, *args):
    """Runs another Windows program in the launcher's prefix, untraced, and
    returns its exit code."""
    return subprocess.run([wine_loader(program), program, *args], env=launcher_env(), stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=START_TIMEOUT).returncode


@contextlib.contextmanager
def held_open(hold_program, windows_file, unix_signal, windows_signal):
    """Keeps a file open without sharing, from another Windows process,
    for the runs inside."""
    holder = subprocess.Popen([wine_loader(hold_program), hold_program, windows_file, windows_signal],
                              env=launcher_env(),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        _wait_for_signal(holder, unix_signal, f"could not hold {windows_file} open")
        yield
    finally:
        if os.path.exists(unix_signal):
            os.remove(unix_signal)
        holder.wait(timeout=START_TIMEOUT)


@contextlib.contextmanager
def immutable(path):
    """Makes a file unchangeable even for root, whom Wine's read-only
    attribute does not stop."""
    subprocess.run(["chattr", "+i", path], check=True)
    try:
        yield
    finally:
        subprocess.run(["chattr", "-i", path], check=True)


@contextlib.contextmanager
def small_volume(folder, size):
    """Mounts a tmpfs of the given size (e.g. "64k") on folder, so that a
    write into it falls short. Its root gets the mode 0755: a tmpfs's own,
    1777, lets everyone write, and the launcher refuses such a temporary
    folder. Needs root."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", folder], check=True)
    try:
        yield
    finally:
        subprocess.run(["umount", "-l", folder], check=True)


def drive_c_path(windows):
    """The Unix path of a path on the prefix's C: drive."""
    assert windows[:3].upper() == "C:\\", windows
    return os.path.join(PREFIX, "drive_c", *[part for part in windows[3:].split("\\") if part])


def read_sources(path):
    """A list of "installed name=source path" lines, as a dict."""
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)


def setup_list_value(path, key):
    with open(path, "rb") as f:
        for line in f.read().decode("ascii").split("\r\n"):
            if line.startswith(key + "="):
                return line[len(key) + 1:]
    return None

