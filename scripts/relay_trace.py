"""Relay traces of Wine (WINEDEBUG=+relay,+file,+exec,+pid) read back as
what one process did: the Win32 calls it made (+relay), the files and
folders it opened or created through NtCreateFile (+file), and what it asked
the shell to start (+exec). Each record carries the number of its line, so
that records of different kinds can be put in order."""
import re
from dataclasses import dataclass


@dataclass
class Call:
    """One traced Win32 call: its name (without the DLL) and its arguments.
    A string argument is given as its bytes, any other as an int."""
    name: str
    args: list
    # What it returned, None when the trace shows no return.
    retval: int = None
    # The number of its line in the trace.
    line: int = 0

    def arg(self, index):
        return self.args[index]

    def dword(self, index):
        # 64-bit builds pass 32-bit values in 64-bit slots whose upper half
        # the trace shows as it finds it.
        return self.args[index] & 0xFFFFFFFF


@dataclass
class FileOpen:
    """One NtCreateFile as the +file channel shows it: the access asked
    for, the name (relative to root when root is not 0), the handle of the
    folder it is relative to, whether a security descriptor was given,
    the sharing, the disposition (1 open, 2 create new, 5 overwrite-if) and
    the options."""
    access: int
    name: bytes
    root: int
    sec: bool
    sharing: int
    disp: int
    options: int
    line: int


@dataclass
class Launch:
    """One request to the shell, as SHELL_execute of the +exec channel shows
    it: the mask, the verb, file, parameters and folder as their texts, and
    the show value."""
    mask: int
    verb: bytes
    file: bytes
    parameters: bytes
    folder: bytes
    show: int
    line: int


_STRING = r'(?:L"((?:[^"\\]|\\.)*)"|\(null\))'
_FILE_OPEN = re.compile(r"^([0-9a-f]{4}):[0-9a-f]{4}:trace:file:NtCreateFile handle=\S+ access=([0-9a-f]+) name="
                        + _STRING + r" objattr=[0-9a-f]+ root=(\S+) sec=(\S+) .* sharing=([0-9a-f]+) disp=(\d+) "
                        r"options=([0-9a-f]+)")
_LAUNCH = re.compile(r"^([0-9a-f]{4}):[0-9a-f]{4}:trace:exec:SHELL_execute mask=0x([0-9a-f]+) hwnd=\S+ verb="
                     + _STRING + " file=" + _STRING + " parm=" + _STRING + " dir=" + _STRING
                     + r" show=0x([0-9a-f]+)")


def _pointer(text):
    return 0 if text == "(nil)" else int(text, 16)


def _text(group):
    return _unescape(group) if group is not None else None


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


def _launcher(lines):
    """The launcher's process: the one that creates the application window
    of the class "TApplication"; Wine's helpers and the started setup
    program are traced too and left out."""
    matches = [m for m in map(_CALL.match, lines) if m]
    return next((m.group(1) for m in matches if m.group(4) == "CreateWindowExA" and '"TApplication"' in m.group(5)),
                None)


def _launcher_lines(trace, pattern):
    """The matches of pattern among the launcher's lines, each with the
    number of its line; the pattern's first group is the process."""
    lines = trace.splitlines()
    launcher = _launcher(lines)
    return [(number, match.groups()[1:]) for number, match in enumerate(map(pattern.match, lines))
            if match and match.group(1) == launcher]


def parse_file_opens(trace):
    """The NtCreateFile calls of the launcher's process, in order."""
    return [FileOpen(int(access, 16), _text(name), _pointer(root), sec != "(nil)", int(sharing, 16), int(disp),
                     int(options, 16), number)
            for number, (access, name, root, sec, sharing, disp, options) in _launcher_lines(trace, _FILE_OPEN)]


def parse_launches(trace):
    """What the launcher's process asked the shell to start, in order."""
    return [Launch(int(mask, 16), _text(verb), _text(file), _text(parameters), _text(folder), int(show, 16), number)
            for number, (mask, verb, file, parameters, folder, show) in _launcher_lines(trace, _LAUNCH)]


def parse_trace(trace):
    """The calls that the launcher's process made, in order, each with what
    it returned."""
    lines = trace.splitlines()
    launcher = _launcher(lines)
    calls = []
    # Per thread, the calls not yet returned.
    open_calls = {}
    for number, line in enumerate(lines):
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
        calls.append(Call(name, args, line=number))
        open_calls.setdefault(tid, []).append(calls[-1])
    return calls
