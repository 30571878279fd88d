#!/usr/bin/env python3
"""pe_check.py [--resources] PROGRAM: checks a PE image's headers
independently of hzl's own reader: the checksum recomputed from the bytes,
the size of the image against the last section, the sections' addresses and
raw data in order and inside the file, the resource and relocation
directories on their sections, and each resource's bytes inside the
resource section, where two resources' bytes either are the same range or
do not overlap. Prints what is wrong and exits 1, or prints nothing; with
--resources, first one line per resource: type, name, language, RVA and
size (a name as its text, a number as #N)."""
import struct
import sys


def resource_entries(data, rsrc):
    """(type, name, language, rva, size) of each data entry in the tree of
    the section rsrc (name, virtual size, address, raw size, raw offset),
    walked by offsets read from the bytes; raises IndexError or ValueError
    for a tree that leaves the section."""
    _, _, address, raw_size, raw_offset = rsrc

    def read(offset, form):
        if offset < 0 or offset + struct.calcsize(form) > raw_size:
            raise ValueError(f"offset {offset:#x} of the tree lies outside the section")
        return struct.unpack_from(form, data, raw_offset + offset)

    def ident(field):
        if not field & 0x80000000:
            return f"#{field}"
        at = field & 0x7FFFFFFF
        length = read(at, "<H")[0]
        return bytes(read(at + 2, f"<{2 * length}s")[0]).decode("utf-16-le")

    def entries(offset):
        named, numbered = read(offset + 12, "<HH")
        return [read(offset + 16 + 8 * i, "<II") for i in range(named + numbered)]

    found = []
    for type_field, type_target in entries(0):
        for name_field, name_target in entries(type_target & 0x7FFFFFFF):
            for language, data_entry in entries(name_target & 0x7FFFFFFF):
                rva, size = read(data_entry, "<II")
                found.append((ident(type_field), ident(name_field), language, rva, size))
    return found


def main(path, list_resources=False):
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
        headers.append((name, vsize, address, raw_size, raw_offset))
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

    # Resources that share bytes point at exactly the same range; any other
    # overlap, or bytes outside the section, is a fault.
    rsrc = [h for h in headers if h[0] == ".rsrc"]
    resources = []
    if rsrc:
        _, vsize, address, raw_size, _ = rsrc[0]
        try:
            resources = resource_entries(data, rsrc[0])
        except (ValueError, IndexError, UnicodeDecodeError) as error:
            problems.append(f"the resource tree cannot be read: {error}")
        for kind, name, language, rva, size in resources:
            if rva < address or rva + size > address + min(vsize, raw_size):
                problems.append(f"resource {kind} {name} {language} at {rva:#x}+{size:#x} lies outside .rsrc")
        ranges = sorted({(rva, size) for _, _, _, rva, size in resources})
        for (rva, size), (next_rva, next_size) in zip(ranges, ranges[1:]):
            if next_rva < rva + size:
                problems.append(f"resource bytes at {rva:#x}+{size:#x} and {next_rva:#x}+{next_size:#x} overlap")
    if list_resources:
        for kind, name, language, rva, size in resources:
            print(f"{kind} {name} {language} {rva:#x} {size}")
    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    arguments = sys.argv[1:]
    listing = arguments[:1] == ["--resources"]
    sys.exit(main(arguments[-1], listing))
