"""Relay traces of Wine (WINEDEBUG=+relay,+pid) read back as the calls that
one process made."""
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

    def arg(self, index):
        return self.args[index]

    def dword(self, index):
        # 64-bit builds pass 32-bit values in 64-bit slots whose upper half
        # the trace shows as it finds it.
        return self.args[index] & 0xFFFFFFFF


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
