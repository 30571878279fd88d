#!/usr/bin/env python3
"""The one Wine runner of the checkout: Wine's programs, prefixes, the
persistent wineserver, and runs of the launcher read back from their traces.

Prefixes. One template prefix serves the whole checkout (build/wine/template),
as making one takes minutes where qemu runs 32-bit code. Every other prefix
is a hard-linked copy of it, made again when the template is made again;
the builds keep theirs in their own folders.

As a command, for the scripts and ctest:
  wine_runner.py prefix DIR              makes DIR a ready prefix
  wine_runner.py server start|stop DIR   keeps a wineserver alive for DIR, or ends it
  wine_runner.py exec DIR PROGRAM ARGS   runs a Windows program in DIR (ctest's emulator)

Launcher runs. What a run did is read from three sources: the files it left
in its temporary folder, its exit code, and a relay trace of the Win32 calls
that the launcher's own process made (WINEDEBUG=+relay, filtered to the calls
listed in RELAY_CALLS).

All runs share one Wine prefix (WINE_LAUNCHER_PREFIX), with one wineserver
kept alive for the whole test program, so a 64-bit run costs a fraction of a
second. Where qemu-user runs 32-bit code, each 32-bit start costs about a
minute instead; WINE_START_TIMEOUT then gives the seconds that one start may
take. Each run gets a fresh temporary folder: the prefix's T: drive points at
it, and TMP and TEMP are T:\\ unless a run asks for another value. Runs
therefore must not overlap (ctest keeps them apart with a resource lock).
The payload table of the launcher's build comes from PAYLOAD_TABLE.
"""
import contextlib
import fcntl
import functools
import os
import re
import shutil
import struct
import subprocess
import sys
import time
from dataclasses import dataclass, field

import payload_table

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
TEMPLATE = os.path.join(ROOT, "build", "wine", "template")
PREFIX = os.environ.get("WINE_LAUNCHER_PREFIX", "")
RUNS = PREFIX + "-runs"
START_TIMEOUT = int(os.environ.get("WINE_START_TIMEOUT", "60"))
# Every prefix's temporary folder, TMP and TEMP, is this drive.
TEMP_DRIVE = "T:\\"

# Wine's programs. A 64-bit prefix runs 32-bit and 64-bit programs alike.
WINE_PROGRAMS = "/usr/lib/wine"
WINE32 = os.path.join(WINE_PROGRAMS, "wine")
WINE64 = os.path.join(WINE_PROGRAMS, "wine64")
WINESERVER_CANDIDATES = ("wineserver64", "wineserver32")


@functools.lru_cache(maxsize=None)
def wineserver():
    for name in WINESERVER_CANDIDATES:
        path = os.path.join(WINE_PROGRAMS, name)
        if os.path.exists(path):
            return path
    raise FileNotFoundError(f"no wineserver in {WINE_PROGRAMS}")


def wine_loader(program):
    """Wine's loader for a Windows program: the 64-bit one for an x86_64 program."""
    with open(program, "rb") as f:
        header = f.read(4096)
    pe = struct.unpack_from("<I", header, 0x3C)[0]
    machine = struct.unpack_from("<H", header, pe + 4)[0]
    return WINE64 if machine == 0x8664 else WINE32


def wine_env(prefix, debug="-all"):
    # Wine takes only an absolute prefix.
    return dict(os.environ, WINEPREFIX=os.path.abspath(prefix), WINEDEBUG=debug, WINEDLLOVERRIDES="mscoree,mshtml=")


def _quiet(args, **kwargs):
    # Wine's helper processes keep the stderr they are started with; behind a
    # pipe every run would then wait for them. Their output goes nowhere.
    return subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                          **kwargs)


def i386_execution():
    """native, emulated or refused: see scripts/i386-execution."""
    return subprocess.run([os.path.join(ROOT, "scripts", "i386-execution")], stdout=subprocess.PIPE, text=True,
                          check=True).stdout.strip()


def _ready(prefix):
    path = os.path.join(prefix, ".ready")
    if not os.path.exists(path):
        return None
    with open(path, encoding="ascii") as f:
        return f.read()


def _make_template():
    # A template made while 32-bit programs could not run has no working
    # 32-bit half: its 32-bit programs fail with "could not load kernel32.dll".
    i386 = i386_execution()
    ready = _ready(TEMPLATE)
    if ready is not None and "i386=refused\n" in ready and i386 != "refused":
        print("wine_runner: the template prefix was made while 32-bit programs could not run; making it again",
              file=sys.stderr)
        ready = None
    if ready is not None:
        return
    if i386 == "emulated":
        print("wine_runner: making the template prefix; its 32-bit half runs under qemu and takes minutes",
              file=sys.stderr)
    shutil.rmtree(TEMPLATE, ignore_errors=True)
    os.makedirs(os.path.join(TEMPLATE, "tmp"))
    env = wine_env(TEMPLATE)
    _quiet([WINE64, "wineboot", "-i"], env=env, check=True)
    for key, name, kind, value in ((r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "REG_DWORD", "0"),
                                   (r"HKCU\Environment", "TMP", "REG_SZ", TEMP_DRIVE),
                                   (r"HKCU\Environment", "TEMP", "REG_SZ", TEMP_DRIVE)):
        _quiet([WINE64, "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"], env=env, check=True)
    _quiet([wineserver(), "-w"], env=env, check=True)
    _point_temp_drive(TEMPLATE, os.path.join(TEMPLATE, "tmp"))
    with open(os.path.join(TEMPLATE, ".ready"), "w", encoding="ascii") as f:
        f.write(f"i386={i386}\nmade={time.time()}\n")


def _point_temp_drive(prefix, folder):
    drive = os.path.join(prefix, "dosdevices", "t:")
    if os.path.lexists(drive):
        os.remove(drive)
    os.symlink(folder, drive)


def make_prefix(target):
    """Makes target a ready prefix: a hard-linked copy of the template (made
    first when there is none), with registry files of its own. Returns at
    once when target is a copy of the current template."""
    # Its temporary drive links to it by an absolute path.
    target = os.path.abspath(target)

    def current():
        ready = _ready(TEMPLATE)
        return ready is not None and ready == _ready(target)

    if current():
        return
    os.makedirs(os.path.dirname(TEMPLATE), exist_ok=True)
    with open(os.path.join(os.path.dirname(TEMPLATE), ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if current():
            return
        _make_template()
        if target == TEMPLATE:
            return
        shutil.rmtree(target, ignore_errors=True)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        subprocess.run(["cp", "-al", TEMPLATE, target], check=True)
        # Wine rewrites its registry files in place: each prefix has its own.
        for name in os.listdir(TEMPLATE):
            if name.endswith(".reg") or name == ".ready":
                os.remove(os.path.join(target, name))
                shutil.copy(os.path.join(TEMPLATE, name), os.path.join(target, name))
        os.makedirs(os.path.join(target, "tmp"), exist_ok=True)
        _point_temp_drive(target, os.path.join(target, "tmp"))


def keep_server(prefix):
    """Makes the prefix and keeps a wineserver alive for it, so that each
    Windows program starts in a fraction of a second. A server left from an
    earlier run is ended first: it may belong to another display."""
    make_prefix(prefix)
    env = wine_env(prefix)
    _quiet([wineserver(), "-k"], env=env)
    # Started with its output sent nowhere: a server that holds on to the
    # stderr of ctest would keep every later test waiting for it.
    _quiet([wineserver(), "-p"], env=env)
    _quiet([WINE64, "cmd", "/c", "exit"], env=env, timeout=120)


def end_server(prefix):
    _quiet([wineserver(), "-k"], env=wine_env(prefix))


def exec_program(prefix, program, args):
    """Replaces this process with the Windows program run in the prefix."""
    make_prefix(prefix)
    loader = wine_loader(program)
    os.execve(loader, [loader, program, *args], wine_env(prefix))


def main(argv):
    if len(argv) == 2 and argv[0] == "prefix":
        make_prefix(argv[1])
    elif len(argv) == 3 and argv[0] == "server" and argv[1] in ("start", "stop"):
        (keep_server if argv[1] == "start" else end_server)(argv[2])
    elif len(argv) >= 3 and argv[0] == "exec":
        exec_program(argv[1], argv[2], argv[3:])
    else:
        print("usage: wine_runner.py prefix DIR | server start|stop DIR | exec DIR PROGRAM [ARGS...]",
              file=sys.stderr)
        return 2
    return 0


RELAY_CALLS = [
    "kernel32.SetDefaultDllDirectories", "kernel32.CreateMutexA", "kernel32.GetTempPathW", "kernel32.GetTempPath2W",
    "kernel32.GetShortPathNameW", "kernel32.GetFileAttributesA", "kernel32.CreateDirectoryA",
    "kernel32.CreateDirectoryW", "kernel32.CreateFileA", "kernel32.CreateFileW", "kernel32.WriteFile",
    "kernel32.DeleteFileA", "kernel32.SetFileInformationByHandle", "kernel32.GetFileInformationByHandleEx",
    "kernel32.WideCharToMultiByte", "advapi32.SetSecurityInfo", "shell32.ShellExecuteA",
    "user32.MessageBoxA", "user32.RegisterClassA", "user32.CreateWindowExA", "user32.SetWindowTextA",
]

@dataclass
class Call:
    """One traced Win32 call: its name (without the DLL) and its arguments.
    A string argument is given as its bytes, any other as an int."""
    name: str
    args: list
    # What it returned, None when the trace shows no return.
    retval: int = None

    def arg(self, index):
        return self.args[index]

    def dword(self, index):
        # 64-bit builds pass 32-bit values in 64-bit slots whose upper half
        # the trace shows as it finds it.
        return self.args[index] & 0xFFFFFFFF


@dataclass
class RunResult:
    exit_code: int
    calls: list
    temp: str                      # the Unix folder behind T:
    trace: str = field(repr=False)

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
    _quiet([WINE64, "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"], env=launcher_env(), check=True)


def prepare_prefix():
    # A copy of an older template is made anew, without this marker; the
    # marker holds the traced calls, so that a changed list is set again.
    make_prefix(launcher_prefix())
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
    _quiet([wineserver(), "-w"], env=launcher_env())
    with open(marker, "w", encoding="ascii") as f:
        f.write(relay)


def start_server():
    """Prepares the launcher's prefix and keeps a wineserver alive for it."""
    prepare_prefix()
    keep_server(PREFIX)


def stop_server():
    end_server(PREFIX)


def new_temp(name):
    """A fresh temporary folder for a run, behind the T: drive."""
    prefix = launcher_prefix()
    temp = os.path.join(RUNS, name)
    shutil.rmtree(temp, ignore_errors=True)
    os.makedirs(temp)
    _point_temp_drive(prefix, temp)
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


def _start_traced(args, trace_file, env=None):
    """Starts a Windows program with its relay trace going to trace_file."""
    return subprocess.Popen(args, env=env or launcher_env("-all,+relay,+pid"), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=trace_file)


def _traced_result(exit_code, trace_path, temp):
    with open(trace_path, "rb") as f:
        trace = f.read().decode("latin-1")
    return RunResult(exit_code, parse_trace(trace), temp, trace)


def _wait_for_signal(process, signal, failure):
    """Waits until the process has created the file signal."""
    deadline = time.monotonic() + START_TIMEOUT
    while not os.path.exists(signal):
        if process.poll() is not None or time.monotonic() > deadline:
            raise RuntimeError(failure)
        time.sleep(0.05)


def run(program, temp, timeout=START_TIMEOUT, locale=None):
    """Runs the program once with the given temporary folder (from new_temp)
    and returns what it did. Wine takes the program's Windows locale, and so
    its ANSI code page, from the Unix locale given (hi_IN.UTF-8: UTF-8)."""
    env = launcher_env("-all,+relay,+pid")
    if locale:
        env["LC_ALL"] = locale
    with open(_trace_path(temp), "wb") as trace_file:
        exit_code = _start_traced([wine_loader(program), program], trace_file, env).wait(timeout=timeout)
    return _traced_result(exit_code, _trace_path(temp), temp)


def run_with(starter, args, temp, timeout=START_TIMEOUT):
    """Runs the Windows program starter with args, which starts the program
    to trace (say, in another window station), and returns what that
    program did."""
    with open(_trace_path(temp), "wb") as trace_file:
        exit_code = _start_traced([wine_loader(starter), starter, *args], trace_file).wait(timeout=timeout)
    return _traced_result(exit_code, _trace_path(temp), temp)


def run_held(program, temp, holder, call, count, action, timeout=START_TIMEOUT):
    """Runs the program once, held by the holder program (hold_at_call) at
    the count-th call of call ("dll.Function"), calls action() while it is
    held there, and returns what the run did."""
    dll, function = call.split(".")
    signal = os.path.join(temp, "held")
    with open(_trace_path(temp), "wb") as trace_file:
        process = _start_traced([wine_loader(holder), holder, dll + ".dll", function, str(count),
                                 TEMP_DRIVE + "held", program], trace_file)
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
    with open(path, "wb") as trace_file:
        process = _start_traced([wine_loader(program), program], trace_file)
        deadline = time.monotonic() + timeout
        acted = False
        while process.poll() is None:
            if not acted:
                with open(path, "rb") as f:
                    trace = f.read().decode("latin-1")
                # Only lines written whole.
                if until(parse_trace(trace[:trace.rfind("\n") + 1])):
                    action()
                    acted = True
            if time.monotonic() > deadline:
                process.kill()
                raise TimeoutError(f"{program} did not end")
            time.sleep(0.02)
    return _traced_result(process.wait(), path, temp)


def run_together(program, temp, count, timeout=START_TIMEOUT):
    """Starts the program count times at once with the same temporary folder
    and returns what each run did, in the order they were started."""
    runs = []
    for index in range(count):
        trace_file = open(_trace_path(temp, f"-{index}"), "wb")
        runs.append((_start_traced([wine_loader(program), program], trace_file), trace_file))
    results = []
    for index, (process, trace_file) in enumerate(runs):
        exit_code = process.wait(timeout=timeout)
        trace_file.close()
        results.append(_traced_result(exit_code, _trace_path(temp, f"-{index}"), temp))
    return results


def wait_for_file(path, timeout=START_TIMEOUT):
    """Waits for a started child process to leave a file behind."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if os.path.exists(path) and os.path.getsize(path) > 0:
            time.sleep(0.2)
            return True
        time.sleep(0.05)
    return False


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
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        found = subprocess.run(["pgrep", "-f", pattern], stdout=subprocess.PIPE, text=True).stdout.split()
        if not any(_runs_in_prefix(pid, launcher_prefix()) for pid in found):
            return
        time.sleep(0.05)
    raise TimeoutError("the started setup program did not end")


_CALL = re.compile(r"^([0-9a-f]{4}):([0-9a-f]{4}):Call (\w+)\.(\w+)\((.*)\) ret=([0-9a-f]+)$")
_RET = re.compile(r"^([0-9a-f]{4}):([0-9a-f]{4}):Ret  (\w+)\.(\w+)\(\) retval=([0-9a-f]+) ret=[0-9a-f]+$")
_ARG = re.compile(r'\s*([0-9a-f]+)(?: (L?)"((?:[^"\\]|\\.)*)")?\s*(?:,|$)')


def _unescape(text):
    out = bytearray()
    i = 0
    while i < len(text):
        ch = text[i]
        if ch != "\\":
            out += ch.encode("latin-1")
            i += 1
            continue
        nxt = text[i + 1]
        if nxt == "x":
            out.append(int(text[i + 2:i + 4], 16))
            i += 4
        elif nxt == "u":
            out += chr(int(text[i + 2:i + 6], 16)).encode("utf-8")
            i += 6
        else:
            out += {"n": b"\n", "r": b"\r", "t": b"\t"}.get(nxt, nxt.encode("latin-1"))
            i += 2
    return bytes(out)


def parse_trace(trace):
    """The calls that the launcher's process made, in order, each with what
    it returned. Its process is the one that creates the application window
    of the class "TApplication"; Wine's helpers and the started setup
    program are traced too and left out."""
    lines = trace.splitlines()
    matches = [m for m in map(_CALL.match, lines) if m]
    launcher = next((m.group(1) for m in matches if m.group(4) == "CreateWindowExA" and '"TApplication"' in m.group(5)),
                    None)
    calls = []
    # Per thread, the calls not yet returned.
    open_calls = {}
    for line in lines:
        returned = _RET.match(line)
        if returned:
            pid, tid, _dll, name, retval = returned.groups()
            pending = open_calls.get(tid, [])
            while pid == launcher and pending:
                call = pending.pop()
                if call.name == name:
                    call.retval = int(retval, 16)
                    break
            continue
        match = _CALL.match(line)
        if not match:
            continue
        pid, tid, _dll, name, arglist, _ret = match.groups()
        if pid != launcher:
            continue
        args = []
        for arg in _ARG.finditer(arglist):
            if arg.group(0).strip() == "":
                continue
            if arg.group(3) is not None:
                args.append(_unescape(arg.group(3)))
            else:
                args.append(int(arg.group(1), 16))
        calls.append(Call(name, args))
        open_calls.setdefault(tid, []).append(calls[-1])
    return calls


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
    write into it falls short. Needs root."""
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size}", "tmpfs", folder], check=True)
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


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
