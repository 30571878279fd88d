#!/usr/bin/env python3
"""Wine's programs, prefixes and the persistent wineserver, for the scripts
and ctest. The launcher's runs for the tests are in launcher_runs.py.

Prefixes. One template prefix serves the whole checkout (build/wine/template),
as making one takes minutes where qemu runs 32-bit code. Every other prefix
is a hard-linked copy of it, made again when the template is made again;
the builds keep theirs in their own folders.

  wine_runner.py prefix DIR              makes DIR a ready prefix
  wine_runner.py server start|stop DIR   keeps a wineserver alive for DIR, or ends it
  wine_runner.py exec DIR PROGRAM ARGS   runs a Windows program in DIR (ctest's emulator)
"""
import fcntl
import functools
import os
import shutil
import struct
import subprocess
import sys
import time
import tempfile

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))
TEMPLATE = os.path.join(ROOT, "build", "wine", "template")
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


def reg_add(prefix, key, name, value, kind="REG_SZ"):
    """Sets a registry value in the prefix; a failure raises with what reg
    printed."""
    # Its output goes to a file, not a pipe: see _quiet.
    with tempfile.TemporaryFile() as output:
        completed = subprocess.run([WINE64, "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f"],
                                   env=wine_env(prefix), stdin=subprocess.DEVNULL, stdout=output, stderr=output)
        if completed.returncode:
            output.seek(0)
            printed = output.read().decode("latin-1").strip()
            raise RuntimeError(f"wine reg add {key} /v {name} exited {completed.returncode}: {printed}")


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
    reg_add(TEMPLATE, r"HKCU\Software\Wine\WineDbg", "ShowCrashDialog", "0", "REG_DWORD")
    for name in ("TMP", "TEMP"):
        reg_add(TEMPLATE, r"HKCU\Environment", name, TEMP_DRIVE)
    wait_for_server(TEMPLATE)
    point_temp_drive(TEMPLATE, os.path.join(TEMPLATE, "tmp"))
    with open(os.path.join(TEMPLATE, ".ready"), "w", encoding="ascii") as f:
        f.write(f"i386={i386}\nmade={time.time()}\n")


def point_temp_drive(prefix, folder):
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
        point_temp_drive(target, os.path.join(target, "tmp"))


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


def wait_for_server(prefix):
    """Waits until the prefix's wineserver has ended, and with it has
    written the registry."""
    _quiet([wineserver(), "-w"], env=wine_env(prefix), check=True)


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


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
