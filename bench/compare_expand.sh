#!/usr/bin/env bash
# Compares the expansion speed of hzl expand with that of lhasa, Debian's
# LHA decoder, on one real 32-bit Windows PE file (by default Wine's msi.dll,
# 5.5 MB): both decode the same -lh1- bit stream, written by the encoder of
# libjlha-java, hzl from a "!HZL" container, lhasa from an LHA archive.
#
#   bench/compare_expand.sh BUILD [FILE]
#
# BUILD is a host build folder with the target hzl. The stream, the
# container and the archive are made once and kept in BUILD/bench/expand.
# Needs lhasa and valgrind; making the stream needs a JDK and libjlha-java.
# RUNS (default 11, at least 5) sets the number of timed runs of each side.
#
# Each run is a whole process writing the expanded file (lhasa x, hzl
# expand), the two sides taking turns; the median wall-clock time of each
# side gives its speed. Both outputs are compared with FILE first. Then one
# run of each under callgrind counts the instructions of the whole program
# (start-up, reading and writing included; lhasa also checks a CRC).
#
# Both write into OUT_DIR, by default a fresh folder in /dev/shm where that
# is a RAM-backed file system: hzl expand flushes its output to disk before
# closing it and lhasa does not, and on a disk that flush alone takes about
# as long as a tenth of the decoding; in RAM it costs nothing.
set -euo pipefail

build=$(realpath "$1")
hzl=$build/tools/hzl/hzl
[ -x "$hzl" ] || { echo "$hzl missing: cmake --build $1 --target hzl" >&2; exit 2; }
file=${2:-}
if [ -z "$file" ]; then
    for candidate in /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/x86_64-linux-gnu/wine/i386-windows \
                     /usr/lib/wine/i386-windows; do
        if [ -f "$candidate/msi.dll" ]; then
            file=$candidate/msi.dll
            break
        fi
    done
fi
[ -n "$file" ] && [ -f "$file" ] || { echo "no msi.dll of Wine's i386-windows found; name a file" >&2; exit 2; }
file=$(realpath "$file")
runs=${RUNS:-11}
[ "$runs" -ge 5 ] || { echo "RUNS must be at least 5" >&2; exit 2; }
for tool in lhasa valgrind python3; do
    command -v "$tool" >/dev/null || { echo "$tool missing" >&2; exit 2; }
done
size=$(stat -c %s "$file")
[ "$size" -ge 5000000 ] || echo "note: $file has fewer than 5 MB" >&2

# The stream of this file, made once: keyed by the file's name, size and time.
cache=$build/bench/expand
key=$(printf '%s %s %s' "$file" "$size" "$(stat -c %Y "$file")" | md5sum | cut -c1-12)
stream=$cache/$key.lh1
container=$cache/$key.ex_
archive=$cache/$key.lzh
member=$(basename "$file")
if [ ! -f "$archive" ] || [ ! -f "$container" ]; then
    jlha_jar=/usr/share/java/jlha.jar
    [ -f "$jlha_jar" ] || { echo "$jlha_jar missing: apt-get install libjlha-java" >&2; exit 2; }
    mkdir -p "$cache"
    classes=$(mktemp -d)
    javac -d "$classes" -cp "$jlha_jar" "$(dirname "$(realpath "$0")")/JlhaLh1Pack.java"
    java -cp "$classes:$jlha_jar" JlhaLh1Pack -o "$classes" "$file" >/dev/null
    mv "$classes/0.lh1" "$stream"
    rm -rf "$classes"
    # A "!HZL" container and a level-0 LHA archive around the same stream.
    python3 - "$file" "$stream" "$container" "$archive" "$member" <<'EOF'
import struct, sys
plain, stream = open(sys.argv[1], "rb").read(), open(sys.argv[2], "rb").read()
table = []
for n in range(256):
    crc = n
    for _ in range(8):
        crc = (crc >> 1) ^ (0xA001 if crc & 1 else 0)
    table.append(crc)
crc = 0
for byte in plain:
    crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF]
name = sys.argv[5].encode()
body = (b"-lh1-" + struct.pack("<IIIBB", len(stream), len(plain), 0, 0x20, 0)
        + bytes([len(name)]) + name + struct.pack("<H", crc))
open(sys.argv[3], "wb").write(b"!HZL" + struct.pack("<i", len(plain)) + stream)
open(sys.argv[4], "wb").write(bytes([len(body), sum(body) & 0xFF]) + body + stream + b"\0")
EOF
fi

out_parent=${OUT_DIR:-}
if [ -z "$out_parent" ]; then
    out_parent=/tmp
    [ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && out_parent=/dev/shm
fi
work=$(mktemp -d "$out_parent/compare_expand.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/lhasa"

run_hzl() { "$hzl" expand "$container" "$work/hzl.out"; }
run_lhasa() { rm -f "$work/lhasa/$member"; lhasa "xfqw=$work/lhasa" "$archive"; }

run_hzl
cmp -s "$file" "$work/hzl.out" || { echo "hzl expand does not give $file back" >&2; exit 1; }
run_lhasa
cmp -s "$file" "$work/lhasa/$member" || { echo "lhasa does not give $file back" >&2; exit 1; }

# seconds COMMAND...: prints the wall-clock seconds of the command.
seconds() {
    local start=$EPOCHREALTIME
    "$@" >/dev/null
    local end=$EPOCHREALTIME
    echo "$end - $start" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/hzl.times"
: >"$work/lhasa.times"
for ((i = 0; i < runs; ++i)); do
    seconds run_hzl >>"$work/hzl.times"
    seconds run_lhasa >>"$work/lhasa.times"
done
hzl_median=$(median <"$work/hzl.times")
lhasa_median=$(median <"$work/lhasa.times")

# instructions COMMAND...: the instructions that callgrind counts in the
# whole run of the command.
instructions() {
    valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>&1
    awk '/^totals:/ { print $2 }' "$work/callgrind.out"
}
hzl_ir=$(instructions "$hzl" expand "$container" "$work/hzl.out")
rm -f "$work/lhasa/$member"
lhasa_ir=$(instructions lhasa "xfqw=$work/lhasa" "$archive")

range() { sort -g "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.4f..%.4f", lo, hi }'; }
printf 'file: %s, %d bytes; -lh1- stream of libjlha-java, %d bytes; %d runs each, by turns, output in %s\n' \
    "$file" "$size" "$(stat -c %s "$stream")" "$runs" "$out_parent"
printf '%-14s %14s %16s %10s %14s\n' "decoder" "median s" "range s" "MB/s" "instr/byte"
printf '%-14s %14.4f %16s %10.1f %14.1f\n' "hzl expand" "$hzl_median" "$(range "$work/hzl.times")" \
    "$(echo "$size / $hzl_median / 1000000" | bc -l)" "$(echo "$hzl_ir / $size" | bc -l)"
printf '%-14s %14.4f %16s %10.1f %14.1f\n' "lhasa x" "$lhasa_median" "$(range "$work/lhasa.times")" \
    "$(echo "$size / $lhasa_median / 1000000" | bc -l)" "$(echo "$lhasa_ir / $size" | bc -l)"
printf 'hzl expand runs at %.2fx the speed of lhasa (medians), with %.2fx its instructions\n' \
    "$(echo "$lhasa_median / $hzl_median" | bc -l)" "$(echo "$hzl_ir / $lhasa_ir" | bc -l)"
