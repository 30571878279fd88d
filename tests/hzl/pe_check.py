#!/usr/bin/env python3
"""pe_check.py PROGRAM: checks a PE image's headers independently of hzl's
own reader: the checksum recomputed from the bytes, the size of the image
against the last section, the sections' addresses and raw data in order and
inside the file, and the resource and relocation directories on their
sections. Prints what is wrong and exits 1, or prints nothing."""
import struct
import sys


def main(path):
    data = open(path, "rb").read()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    section_alignment, file_alignment = struct.unpack_from("<II", data, optional + 32)
    image_size, headers_size, checksum = struct.unpack_from("<III", data, optional + 56)
    directories = optional + (112 if magic == 0x20B else 96)
    problems = []

    total = 0
    for at in range(0, len(data), 2):
        if at in (optional + 64, optional + 66):
            continue
        total += int.from_bytes(data[at:at + 2], "little")
        total = (total & 0xFFFF) + (total >> 16)
    total = ((total & 0xFFFF) + (total >> 16)) + len(data)
    if total != checksum:
        problems.append(f"checksum {checksum:#x}, the bytes give {total:#x}")

    table = optional + optional_size
    expected_address = None
    end = headers_size
    headers = []
    for i in range(sections):
        name, vsize, address, raw_size, raw_offset = struct.unpack_from("<8sIIII", data, table + 40 * i)
        name = name.rstrip(b"\0").decode()
        headers.append((name, vsize, address))
        if expected_address is not None and address != expected_address:
            problems.append(f"{name} at {address:#x}, not {expected_address:#x}")
        expected_address = (address + vsize + section_alignment - 1) // section_alignment * section_alignment
        if raw_size:
            if raw_offset != end or raw_size % file_alignment:
                problems.append(f"{name}: raw data at {raw_offset:#x}+{raw_size:#x}, expected at {end:#x}")
            end = raw_offset + raw_size
    if end != len(data):
        problems.append(f"the sections end at {end:#x}, the file at {len(data):#x}")
    if image_size != expected_address:
        problems.append(f"size of the image {image_size:#x}, the sections give {expected_address:#x}")
    for index, wanted in ((2, ".rsrc"), (5, ".reloc")):
        address, size = struct.unpack_from("<II", data, directories + 8 * index)
        match = [h for h in headers if h[0] == wanted]
        if not match or match[0][2] != address or match[0][1] < size:
            problems.append(f"directory {index} at {address:#x}+{size:#x} does not lie on {wanted}")
    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
