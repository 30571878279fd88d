#!/usr/bin/env bash
# Compares hzl pack with the -lh1- encoder of libjlha-java on real 32-bit
# Windows PE files (Wine's DLLs): compressed sizes, times and throughput.
#
#   bench/compare_lh1.sh HZL [DLL_FOLDER]
#
# HZL is a host build of the hzl tool. DLL_FOLDER defaults to the first Wine
# i386-windows folder found. Needs a JDK (javac, java) and libjlha-java.
# hzl's time covers each whole `hzl pack` run (process start, reading,
# encoding on two threads, writing). For the Java encoder two times are
# given: the encoding alone, summed inside one JVM, and the whole JVM run
# including its start-up. Wall-clock seconds decide the speed; the processor
# seconds (user + system, all threads) are shown beside them, as the machine
# may be shared. Every packed file is expanded again and compared, untimed.
set -euo pipefail

hzl=$(realpath "$1")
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

pack_all() {
    for i in "${!files[@]}"; do
        "$hzl" pack "${files[$i]}" "$work/$i.pa_"
    done
}

input_total=0
hzl_total=0
timed hzl pack_all
hzl_seconds=$hzl_wall
for i in "${!files[@]}"; do
    "$hzl" expand "$work/$i.pa_" "$work/$i.back"
    cmp -s "${files[$i]}" "$work/$i.back" || { echo "hzl round trip failed on ${files[$i]}" >&2; exit 1; }
    input_total=$((input_total + $(stat -c %s "${files[$i]}")))
    # The stream alone, without the 8-byte header, as the Java encoder
    # writes no header.
    hzl_total=$((hzl_total + $(stat -c %s "$work/$i.pa_") - 8))
    rm -f "$work/$i.back"
done

run_jlha() {
    java -cp "$work/classes:$jlha_jar" JlhaLh1Pack "${files[@]}" >"$work/jlha.txt"
}
timed jlha run_jlha
jlha_total=$(awk '{ s += $2 } END { print s }' "$work/jlha.txt")
jlha_seconds=$(awk '{ s += $3 } END { printf "%.6f", s }' "$work/jlha.txt")

mb() { echo "$input_total / $1 / 1000000" | bc -l; }
printf 'corpus: %d files, %d bytes, from %s\n' "${#files[@]}" "$input_total" "$folder"
printf '%-28s %12s %8s %9s %9s %9s\n' "encoder" "compressed" "ratio" "seconds" "MB/s" "cpu s"
printf '%-28s %12d %7.2f%% %9.3f %9.1f %9.3f\n' "hzl pack" "$hzl_total" \
    "$(echo "100 * $hzl_total / $input_total" | bc -l)" "$hzl_seconds" "$(mb "$hzl_seconds")" "$hzl_cpu"
printf '%-28s %12d %7.2f%% %9.3f %9.1f %9s\n' "libjlha-java -lh1- (encode)" "$jlha_total" \
    "$(echo "100 * $jlha_total / $input_total" | bc -l)" "$jlha_seconds" "$(mb "$jlha_seconds")" ""
printf '%-28s %12s %8s %9.3f %9.1f %9.3f\n' "libjlha-java (with JVM)" "" "" "$jlha_wall" "$(mb "$jlha_wall")" "$jlha_cpu"
printf 'hzl pack is %.2f%% smaller, %.2fx the encoding speed, %.2fx counting JVM start-up\n' \
    "$(echo "100 - 100 * $hzl_total / $jlha_total" | bc -l)" \
    "$(echo "$jlha_seconds / $hzl_seconds" | bc -l)" "$(echo "$jlha_wall / $hzl_seconds" | bc -l)"
