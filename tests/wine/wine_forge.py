"""Forged files for the race cases: another program with the size and the
CRC-32 of the one the launcher wrote, which no checksum can tell apart."""
import os
import subprocess
import tempfile
import zlib

# The report that the test set's setup program writes, and the report that
# the forged one writes in its place.
REPORT = b"report.txt"
FORGED_REPORT = b"forged.txt"

_POLY = 0xEDB88320
_TABLE = []
for _i in range(256):
    _c = _i
    for _ in range(8):
        _c = (_c >> 1) ^ (_POLY if _c & 1 else 0)
    _TABLE.append(_c)
# Every table entry has a top byte of its own.
_BY_TOP = {entry >> 24: index for index, entry in enumerate(_TABLE)}


def crc_suffix(data, crc):
    """The four bytes that, appended to data, give the CRC-32 crc."""
    register = zlib.crc32(data) ^ 0xFFFFFFFF
    # Walk back from the register wanted at the end: each step's table index
    # follows from the register's top byte.
    wanted = crc ^ 0xFFFFFFFF
    indices = []
    for _ in range(4):
        index = _BY_TOP[wanted >> 24]
        indices.insert(0, index)
        wanted = ((wanted ^ _TABLE[index]) << 8) & 0xFFFFFFFF
    suffix = bytearray()
    for index in indices:
        suffix.append((register ^ index) & 0xFF)
        register = (register >> 8) ^ _TABLE[index]
    assert zlib.crc32(data + suffix) == crc
    return bytes(suffix)


def forged_program(program):
    """The program writing its report under another name, its last four
    bytes (the last section's padding) set so that size and CRC-32 stay."""
    assert program.count(REPORT) == 1 and program.endswith(b"\0\0\0\0")
    patched = program.replace(REPORT, FORGED_REPORT)[:-4]
    return patched + crc_suffix(patched, zlib.crc32(program))


def forged_setup_input(hzl, packed):
    """A compressed payload file of the same size and CRC-32 as packed, whose
    stream expands to the forged program: the stream is padded, which the
    decoder never reads, and ends in four bytes that set the CRC-32."""
    with tempfile.TemporaryDirectory() as work:
        paths = {name: os.path.join(work, name) for name in ("in.ex_", "plain.exe", "forged.exe", "forged.ex_")}
        with open(paths["in.ex_"], "wb") as f:
            f.write(packed)
        subprocess.run([hzl, "expand", paths["in.ex_"], paths["plain.exe"]], check=True)
        with open(paths["plain.exe"], "rb") as f:
            program = f.read()
        with open(paths["forged.exe"], "wb") as f:
            f.write(program.replace(REPORT, FORGED_REPORT))
        subprocess.run([hzl, "pack", paths["forged.exe"], paths["forged.ex_"]], check=True)
        with open(paths["forged.ex_"], "rb") as f:
            forged = f.read()
    assert len(forged) + 4 <= len(packed), "the forged program packs larger than the original"
    padded = forged + bytes(len(packed) - len(forged) - 4)
    return padded + crc_suffix(padded, zlib.crc32(packed))
