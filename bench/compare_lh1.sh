#!/usr/bin/env bash
# Compares hzl pack, at both efforts, with the -lh1- encoder of libjlha-java
# on real 32-bit Windows PE files (Wine's DLLs): compressed sizes, times and
# throughput.
#
#   bench/compare_lh1.sh BUILD [DLL_FOLDER]
#
# BUILD is a host build folder with the targets hzl and hzl_encode_time.
# DLL_FOLDER defaults to the first Wine i386-windows folder found. Needs a
# JDK (javac, java) and libjlha-java.
#
# Two times are given for each side. "encode": the encoding alone, summed
# over the files, inside one process (hzl_encode_time, and JlhaLh1Pack in
# one JVM), reading the files excluded; the speeds are compared on these.
# "whole processes" / "with JVM": every `hzl pack` run from start to exit,
# one per file (reading and writing included), and the whole `java` run,
# JVM start-up included. Processor seconds (user + system, all threads) are
# shown beside the wall-clock ones, as the machine may be shared. Every
# packed file is expanded again and compared, and the driver's streams are
# compared with those of hzl pack, untimed.
set -euo pipefail

build=$(realpath "$1")
hzl=$build/tools/hzl/hzl
encode_time=$build/bench/hzl_encode_time
[ -x "$hzl" ] && [ -x "$encode_time" ] ||
    { echo "$hzl or $encode_time missing: cmake --build $1 --target hzl hzl_encode_time" >&2; exit 2; }
folder=${2:-}
if [ -z "$folder" ]; then
    for candidate in /usr/lib/i386-linux-gnu/wine/i386-windows /usr/lib/x86_64-linux-gnu/wine/i386-windows; do
        if [ -d "$candidate" ]; then
            folder=$candidate
            break
        fi
    done
fi
[ -n "$folder" ] || { echo "no Wine i386-windows folder found; name one" >&2; exit 2; }
jlha_jar=/usr/share/java/jlha.jar
[ -f "$jlha_jar" ] || { echo "$jlha_jar missing: apt-get install libjlha-java" >&2; exit 2; }

# A fixed corpus of 43 MB: large and small DLLs of different kinds.
corpus_names="comctl32 kernelbase msi ole32 user32 jscript msvcr120 ntdll gdi32 kernel32 advapi32 ws2_32"
files=()
for name in $corpus_names; do
    file="$folder/$name.dll"
    [ -f "$file" ] || { echo "$file missing" >&2; exit 2; }
    # PE signature, then machine 0x014c: a 32-bit x86 program.
    pe_offset=$(od -An -tu4 -j60 -N4 "$file" | tr -d ' ')
    [ "$(od -An -tx1 -j"$pe_offset" -N6 "$file" | tr -d ' \n')" = "504500004c01" ] ||
        { echo "$file is no 32-bit PE file" >&2; exit 2; }
    files+=("$file")
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
here=$(dirname "$(realpath "$0")")
javac -d "$work/classes" -cp "$jlha_jar" "$here/JlhaLh1Pack.java"

# timed VARIABLE COMMAND...: runs the command; sets VARIABLE_wall and
# VARIABLE_cpu to its wall-clock and processor seconds.
timed() {
    local name=$1
    shift
    local TIMEFORMAT='%R %U %S'
    local times
    times=$( { time "$@" >/dev/null; } 2>&1 )
    read -r wall user system <<<"$times"
    printf -v "${name}_wall" '%s' "$wall"
    printf -v "${name}_cpu" '%s' "$(echo "$user + $system" | bc -l)"
}

input_total=0
for file in "${files[@]}"; do
    input_total=$((input_total + $(stat -c %s "$file")))
done

# measure_hzl NAME [--fast]: packs every file with hzl pack (timed as whole
# processes) and with the driver (timed encoding), checks both, and sets
# NAME_total (stream bytes, without the 8-byte headers, as the Java encoder
# writes none), NAME_wall, NAME_cpu and NAME_encode.
measure_hzl() {
    local name=$1
    shift
    local out=$work/$name
    mkdir -p "$out"
    pack_all() {
        for i in "${!files[@]}"; do
            "$hzl" pack "$@" "${files[$i]}" "$out/$i.pa_"
        done
    }
    timed "$name" pack_all "$@"
    "$encode_time" "$@" -o "$out" "${files[@]}" >"$out/times.txt"
    local total=0
    for i in "${!files[@]}"; do
        "$hzl" expand "$out/$i.pa_" "$out/$i.back"
        cmp -s "${files[$i]}" "$out/$i.back" || { echo "hzl round trip failed on ${files[$i]}" >&2; exit 1; }
        tail -c +9 "$out/$i.pa_" | cmp -s - "$out/$i.lh1" ||
            { echo "hzl_encode_time and hzl pack differ on ${files[$i]}" >&2; exit 1; }
        total=$((total + $(stat -c %s "$out/$i.pa_") - 8))
        rm -f "$out/$i.back"
    done
    printf -v "${name}_total" '%s' "$total"
    printf -v "${name}_encode" '%s' "$(awk '{ s += $3 } END { printf "%.6f", s }' "$out/times.txt")"
}
measure_hzl best
measure_hzl fast --fast

run_jlha() {
    java -cp "$work/classes:$jlha_jar" JlhaLh1Pack "${files[@]}" >"$work/jlha.txt"
}
timed jlha run_jlha
jlha_total=$(awk '{ s += $2 } END { print s }' "$work/jlha.txt")
jlha_seconds=$(awk '{ s += $3 } END { printf "%.6f", s }' "$work/jlha.txt")

mb() { echo "$input_total / $1 / 1000000" | bc -l; }
ratio() { echo "100 * $1 / $input_total" | bc -l; }
printf 'corpus: %d files, %d bytes, from %s\n' "${#files[@]}" "$input_total" "$folder"
printf '%-33s %12s %8s %9s %9s %9s\n' "encoder" "compressed" "ratio" "seconds" "MB/s" "cpu s"
for name in best fast; do
    label="hzl pack"
    [ "$name" = fast ] && label="hzl pack --fast"
    total_var=${name}_total encode_var=${name}_encode wall_var=${name}_wall cpu_var=${name}_cpu
    printf '%-33s %12d %7.2f%% %9.3f %9.1f %9s\n' "$label (encode)" "${!total_var}" \
        "$(ratio "${!total_var}")" "${!encode_var}" "$(mb "${!encode_var}")" ""
    printf '%-33s %12s %8s %9.3f %9.1f %9.3f\n' "$label (whole processes)" "" "" \
        "${!wall_var}" "$(mb "${!wall_var}")" "${!cpu_var}"
done
printf '%-33s %12d %7.2f%% %9.3f %9.1f %9s\n' "libjlha-java -lh1- (encode)" "$jlha_total" \
    "$(ratio "$jlha_total")" "$jlha_seconds" "$(mb "$jlha_seconds")" ""
printf '%-33s %12s %8s %9.3f %9.1f %9.3f\n' "libjlha-java (with JVM)" "" "" "$jlha_wall" "$(mb "$jlha_wall")" "$jlha_cpu"
for name in best fast; do
    label="hzl pack"
    [ "$name" = fast ] && label="hzl pack --fast"
    total_var=${name}_total encode_var=${name}_encode wall_var=${name}_wall
    printf '%s is %.2f%% smaller, %.2fx the encoding speed (%.2fx as whole processes against the encoding alone)\n' \
        "$label" "$(echo "100 - 100 * ${!total_var} / $jlha_total" | bc -l)" \
        "$(echo "$jlha_seconds / ${!encode_var}" | bc -l)" "$(echo "$jlha_seconds / ${!wall_var}" | bc -l)"
done
