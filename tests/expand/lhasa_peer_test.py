"""Decodes arbitrary -lh1- bit streams with hzl and with lhasa, Debian's LHA
decoder used as a black-box peer, and checks that both give the same bytes.

Random streams reach what well-formed ones rarely do: matches into the
window before it is written, odd symbol orders, early rebuilds.
Usage: lhasa_peer_test.py HZL. Exits 77 (skipped) when lhasa is missing.
"""
import random
import shutil
import struct
import subprocess
import sys
import tempfile
from pathlib import Path

SKIPPED = 77
STREAMS = 60


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ (0xA001 if crc & 1 else 0)
    return crc


def lzh_archive(name, stream, original_size, crc):
    """A level-0 LHA archive holding one -lh1- member."""
    body = (b"-lh1-" + struct.pack("<IIIBB", len(stream), original_size, 0, 0x20, 0)
            + bytes([len(name)]) + name + struct.pack("<H", crc))
    return bytes([len(body), sum(body) & 0xFF]) + body + stream + b"\0"


def main():
    hzl = sys.argv[1]
    if shutil.which("lhasa") is None:
        return SKIPPED
    compared = 0
    with tempfile.TemporaryDirectory() as work:
        work = Path(work)
        for seed in range(STREAMS):
            rng = random.Random(seed)
            stream = bytes(rng.getrandbits(8) for _ in range(rng.randint(200, 3000)))
            size = rng.randint(1, 400)
            expanded = None
            # Random streams often end in a match past the size, which hzl
            # refuses and this peer cuts off; widen the size to the end of it.
            for size in range(size, size + 60):
                (work / "in.ex_").write_bytes(b"!HZL" + struct.pack("<i", size) + stream)
                ours = subprocess.run([hzl, "expand", str(work / "in.ex_"), str(work / "out")],
                                      capture_output=True, text=True)
                if ours.returncode == 0:
                    expanded = (work / "out").read_bytes()
                    break
                if "DATA PAST EXPANDED SIZE" not in ours.stderr:
                    print(f"seed {seed}: {ours.stderr}", file=sys.stderr)
                    return 1
            if expanded is None:
                print(f"seed {seed}: no size fits", file=sys.stderr)
                return 1
            (work / "in.lzh").write_bytes(lzh_archive(b"out", stream, size, crc16(expanded)))
            peer = subprocess.run(["lhasa", "p", str(work / "in.lzh")], capture_output=True)
            # lhasa frames the member's bytes with its name.
            if peer.stdout != b"::::::::\nout\n::::::::\n" + expanded:
                print(f"seed {seed}: lhasa disagrees", file=sys.stderr)
                return 1
            compared += 1
    print(f"{compared} streams agree")
    return 0


if __name__ == "__main__":
    sys.exit(main())
