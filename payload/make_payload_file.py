#!/usr/bin/env python3
"""Makes the demo installation set's files from their sources in the repository.

  text SOURCE OUTPUT [--no-final-newline]
      UTF-8 text with LF line ends -> Windows-1252 with CR LF line ends.
  icon SOURCE OUTPUT
      A 32x32 picture drawn in 16 palette colours, one hex digit a pixel,
      -> an icon file holding that one 4-bit image.
  digest OUTPUT NAME=FILE...
      The payload digest resource of the rows given, in that order: each
      row's stored resource name, size and SHA-256 (the layout is drawn in
      digest/payload_digest_format.h).
"""
import hashlib
import struct
import sys

# The 16 standard VGA colours, as (red, green, blue).
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]


def make_text(source, output, final_newline):
    with open(source, encoding="utf-8") as f:
        lines = f.read().split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    text = "\r\n".join(lines) + ("\r\n" if final_newline else "")
    with open(output, "wb") as f:
        f.write(text.encode("cp1252"))


def make_icon(source, output):
    with open(source, encoding="ascii") as f:
        rows = [line.strip() for line in f if line.strip()]
    if len(rows) != 32 or any(len(row) != 32 for row in rows):
        sys.exit(f"{source}: the picture must be 32 rows of 32 hex digits")
    pixels = b"".join(
        bytes(int(row[i], 16) << 4 | int(row[i + 1], 16) for i in range(0, 32, 2))
        for row in reversed(rows))  # bitmaps are stored bottom row first
    mask = bytes(32 * 4)  # every pixel opaque
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    header = struct.pack("<IiiHHIIiiII", 40, 32, 64, 1, 4, 0, len(pixels) + len(mask), 0, 0, 16, 0)
    image = header + palette + pixels + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", 32, 32, 16, 0, 1, 4, len(image), 6 + 16)
    with open(output, "wb") as f:
        f.write(directory + image)


def make_digest(output, rows):
    out = b"HZLD" + struct.pack("<I", len(rows))
    for row in rows:
        name, path = row.split("=", 1)
        with open(path, "rb") as f:
            data = f.read()
        out += name.encode("ascii").ljust(16, b"\0") + struct.pack("<I", len(data)) + hashlib.sha256(data).digest()
    with open(output, "wb") as f:
        f.write(out)


def main(argv):
    if len(argv) >= 3 and argv[0] == "text":
        make_text(argv[1], argv[2], "--no-final-newline" not in argv[3:])
    elif len(argv) == 3 and argv[0] == "icon":
        make_icon(argv[1], argv[2])
    elif len(argv) >= 2 and argv[0] == "digest":
        make_digest(argv[1], argv[2:])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
