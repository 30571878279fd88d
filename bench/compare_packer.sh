#!/usr/bin/env bash
# The packer's figures side by side, in one run:
#
#   bench/compare_packer.sh BUILD [WIN_BUILD]
#
# 1. hzl pack (default effort) against libjlha-java's -lh1- encoder on
#    Wine's msi.dll, on two cores: whole processes (hzl pack; the java run,
#    JVM start-up included) and in-process encoding (hzl_encode_time; the
#    Java encoder warmed up on the same file first).
# 2. The in-process encoding at 1, 2 and 4 threads on four cores, and whole
#    processes there against the java run.
# 3. hzl pack and hzl expand of inputs of 1, 10, 100 and 1000 MB (Wine's
#    DLLs one after another), on two cores, with their peak resident memory.
# 4. hzl build against NSIS's makensis with zlib and with LZMA, on two
#    cores, on the demo set as the Windows build gives it and on its plain
#    files (the compressed rows given expanded, for hzl build to pack).
#
# BUILD is a host build folder with the targets hzl and hzl_encode_time;
# WIN_BUILD (default: the win32 folder beside BUILD) holds the demo launcher
# and the stub. Environment: RUNS (default 5) timed runs of each side, by
# turns, of which the medians are shown; TWO_CORES and FOUR_CORES, the
# cores to pin to (default 0,1 and 0-3); SIZES, the input sizes of part 3
# in MB; WORK, a folder for the inputs and outputs (default: a fresh one in
# /var/tmp; part 3 needs about 2.5 GB there). Every output is checked: each
# packed file expands to its input, the two encoders' streams are compared
# in size, and each launcher lists cleanly with hzl list.
set -euo pipefail

build=$(realpath "$1")
win_build=$(realpath "${2:-$build/../win32}")
hzl=$build/tools/hzl/hzl
encode_time=$build/bench/hzl_encode_time
stub=$win_build/BrenvikServerSetup-stub.exe
demo=$win_build/BrenvikServerSetup.exe
for needed in "$hzl" "$encode_time"; do
    [ -x "$needed" ] || { echo "$needed missing: cmake --build $1 --target hzl hzl_encode_time" >&2; exit 2; }
done
for needed in "$stub" "$demo"; do
    [ -f "$needed" ] || { echo "$needed missing: cmake --preset win32 && cmake --build --preset win32" >&2; exit 2; }
done
jlha_jar=/usr/share/java/jlha.jar
for tool in java javac makensis bc /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool missing: scripts/install-deps installs it" >&2; exit 2; }
done
[ -f "$jlha_jar" ] || { echo "$jlha_jar missing: scripts/install-deps installs it" >&2; exit 2; }
dlls=
for candidate in /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/x86_64-linux-gnu/wine/i386-windows; do
    [ -d "$candidate" ] && { dlls=$candidate; break; }
done
[ -n "$dlls" ] || { echo "no Wine i386-windows folder found" >&2; exit 2; }
msi=$dlls/msi.dll
runs=${RUNS:-5}
two=${TWO_CORES:-0,1}
four=${FOUR_CORES:-0-3}
sizes=${SIZES:-1 10 100 1000}
if [ -n "${WORK:-}" ]; then
    work=$WORK
    mkdir -p "$work"
else
    work=$(mktemp -d /var/tmp/compare_packer.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
here=$(dirname "$(realpath "$0")")
javac -d "$work/classes" -cp "$jlha_jar" "$here/JlhaLh1Pack.java"

# wall COMMAND...: the command's wall-clock seconds, its output dropped.
wall() {
    local TIMEFORMAT=%R
    { time "$@" >/dev/null 2>&1; } 2>&1
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { echo "$1 / $2" | bc -l; }
# record NAME COMMAND...: runs the command once and adds its wall-clock
# seconds to NAME's times; the callers run the sides in turn.
record() {
    local name=$1
    shift
    wall "$@" >>"$work/$name.times"
}
med() { median <"$work/$1.times"; }
fresh() { rm -f "$work"/*.times; }

echo "load average at the start: $(cut -d' ' -f1-3 /proc/loadavg); $runs runs of each side, by turns, medians"

# 1. Against libjlha-java on two cores.
fresh
for _ in $(seq "$runs"); do
    record hzl taskset -c "$two" "$hzl" pack "$msi" "$work/msi.ex_"
    record java taskset -c "$two" java -cp "$work/classes:$jlha_jar" JlhaLh1Pack "$msi"
done
"$hzl" expand "$work/msi.ex_" "$work/msi.back"
cmp -s "$msi" "$work/msi.back" || { echo "hzl pack of $msi does not expand to it" >&2; exit 1; }
rm -f "$work/msi.back"
hzl_size=$(($(stat -c %s "$work/msi.ex_") - 8))
# In one process each: the file given seven times, the first two warming
# up (the JIT on the Java side), the median of the other five.
warm() { awk 'NR > 2 { print $3 }' | median; }
for _ in $(seq "$runs"); do
    taskset -c "$two" "$encode_time" --threads 2 $(printf "$msi %.0s" 1 2 3 4 5 6 7) | warm >>"$work/hzl_in.times"
    taskset -c "$two" java -cp "$work/classes:$jlha_jar" JlhaLh1Pack $(printf "$msi %.0s" 1 2 3 4 5 6 7) \
        >"$work/jlha.txt"
    warm <"$work/jlha.txt" >>"$work/java_in.times"
done
jlha_size=$(awk 'NR == 1 { print $2 }' "$work/jlha.txt")
printf '\n1. hzl pack against libjlha-java -lh1-, %s (%d bytes), cores %s\n' "$msi" "$(stat -c %s "$msi")" "$two"
printf '%-40s %10s %12s\n' "" "seconds" "stream bytes"
printf '%-40s %10.3f %12d\n' "hzl pack (whole process)" "$(med hzl)" "$hzl_size"
printf '%-40s %10.3f %12d\n' "java JlhaLh1Pack (whole process)" "$(med java)" "$jlha_size"
printf '%-40s %10.3f\n' "hzl_encode_time, 2 threads (in-process)" "$(med hzl_in)"
printf '%-40s %10.3f\n' "libjlha-java, warmed (in-process)" "$(med java_in)"
printf 'hzl pack: %.2fx jlha as whole processes, %.2fx its warmed encoder in-process, %.2f%% smaller\n' \
    "$(ratio "$(med java)" "$(med hzl)")" "$(ratio "$(med java_in)" "$(med hzl_in)")" \
    "$(echo "100 - 100 * $hzl_size / $jlha_size" | bc -l)"

# 2. Threads, on four cores.
fresh
for _ in $(seq "$runs"); do
    for threads in 1 2 4; do
        taskset -c "$four" "$encode_time" --threads "$threads" $(printf "$msi %.0s" 1 2 3) |
            awk 'NR > 1 { print $3 }' | median >>"$work/t$threads.times"
    done
    record hzl4 taskset -c "$four" "$hzl" pack --threads 4 "$msi" "$work/msi4.ex_"
    record java4 taskset -c "$four" java -cp "$work/classes:$jlha_jar" JlhaLh1Pack "$msi"
done
cmp -s "$work/msi.ex_" "$work/msi4.ex_" || { echo "hzl pack --threads 4 differs from the default" >&2; exit 1; }
printf '\n2. Threads, cores %s, %s\n' "$four" "$msi"
printf '%-40s %10s %8s\n' "" "seconds" "speed-up"
for threads in 1 2 4; do
    printf '%-40s %10.3f %7.2fx\n' "hzl_encode_time, $threads threads" "$(med "t$threads")" \
        "$(ratio "$(med t1)" "$(med "t$threads")")"
done
printf '%-40s %10.3f\n' "hzl pack --threads 4 (whole process)" "$(med hzl4)"
printf '%-40s %10.3f\n' "java JlhaLh1Pack (whole process)" "$(med java4)"
printf 'hzl pack on four cores: %.2fx jlha as whole processes; the same stream at every thread count\n' \
    "$(ratio "$(med java4)" "$(med hzl4)")"

# 3. Sizes and peak memory.
printf '\n3. hzl pack and hzl expand by input size, cores %s (peak resident memory from GNU time)\n' "$two"
printf '%8s %12s %9s %8s %9s %12s %9s %9s\n' "MB" "packed" "pack s" "MB/s" "pack MiB" "expand s" "MB/s" "exp. MiB"
for mb in $sizes; do
    input=$work/input.$mb
    # Wine's DLLs one after another, as often as it takes.
    while [ ! -f "$input" ] || [ "$(stat -c %s "$input")" -lt $((mb * 1000000)) ]; do
        cat "$dlls"/*.dll >>"$input"
    done
    truncate -s $((mb * 1000000)) "$input"
    packed=$work/input.$mb.ex_
    read -r pack_s pack_kb < <(/usr/bin/time -f '%e %M' taskset -c "$two" "$hzl" pack "$input" "$packed" 2>&1)
    read -r expand_s expand_kb < <(/usr/bin/time -f '%e %M' taskset -c "$two" "$hzl" expand "$packed" "$input.back" 2>&1)
    cmp -s "$input" "$input.back" || { echo "$input does not come back" >&2; exit 1; }
    printf '%8d %12d %9.2f %8.1f %9.1f %12.2f %9.1f %9.1f\n' "$mb" "$(stat -c %s "$packed")" "$pack_s" \
        "$(ratio "$mb" "$pack_s")" "$(ratio "$pack_kb" 1024)" "$expand_s" "$(ratio "$mb" "$expand_s")" \
        "$(ratio "$expand_kb" 1024)"
    rm -f "$input" "$packed" "$input.back"
done

# 4. hzl build against makensis. The demo set as the Windows build packed
# it, and its plain files: the compressed rows expanded under their plain
# names, which hzl build packs.
"$hzl" unpack "$demo" "$work/demo" >/dev/null
"$hzl" unpack --expand "$demo" "$work/expanded" >/dev/null
mkdir -p "$work/plain"
for file in "$work/expanded"/*; do
    [ -f "$work/demo/$(basename "$file")" ] && [ "$(od -An -c -N4 "$file" | tr -d ' ')" = '!HZL' ] && continue
    cp "$file" "$work/plain/"
done
# nsis SET COMPRESSOR: the script that installs the set's files.
nsis() {
    {
        echo 'Unicode true'
        echo "SetCompressor /SOLID $2"
        echo "OutFile \"$work/nsis.exe\""
        echo 'RequestExecutionLevel user'
        echo 'Section'
        echo 'SetOutPath "$TEMP\Inst-Setup_BrenvikServer"'
        for file in "$1"/*; do
            echo "File \"$file\""
        done
        echo 'SectionEnd'
    } >"$work/$(basename "$1").$2.nsi"
}
printf '\n4. hzl build against makensis %s, cores %s\n' "$(makensis -VERSION)" "$two"
printf '%-24s %10s %12s\n' "" "seconds" "bytes"
for set in demo plain; do
    nsis "$work/$set" zlib
    nsis "$work/$set" lzma
    fresh
    for _ in $(seq "$runs"); do
        record hzl taskset -c "$two" "$hzl" build --stub "$stub" "$work/$set" "$work/hzl.exe"
        record zlib taskset -c "$two" makensis -V1 "$work/$set.zlib.nsi"
        zlib_bytes=$(stat -c %s "$work/nsis.exe")
        record lzma taskset -c "$two" makensis -V1 "$work/$set.lzma.nsi"
        lzma_bytes=$(stat -c %s "$work/nsis.exe")
    done
    "$hzl" list "$work/hzl.exe" >/dev/null || { echo "hzl build's launcher of the $set set does not list cleanly" >&2; exit 1; }
    echo "the $set set: $(ls "$work/$set" | wc -l) files, $(du -cb "$work/$set"/* | tail -1 | cut -f1) bytes"
    printf '%-24s %10.3f %12d\n' "hzl build" "$(med hzl)" "$(stat -c %s "$work/hzl.exe")"
    printf '%-24s %10.3f %12d\n' "makensis zlib" "$(med zlib)" "$zlib_bytes"
    printf '%-24s %10.3f %12d\n' "makensis lzma" "$(med lzma)" "$lzma_bytes"
    printf 'hzl build on the %s set: %.2fx makensis with zlib, %.2fx with LZMA\n' "$set" \
        "$(ratio "$(med zlib)" "$(med hzl)")" "$(ratio "$(med lzma)" "$(med hzl)")"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
