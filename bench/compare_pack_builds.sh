#!/usr/bin/env bash
# Compares the encoder of two host builds (say, before and after a change)
# on the corpus of compare_lh1.sh: for each effort, runs their
# hzl_encode_time in turns on the same files, checks that both write the
# same streams, and prints the median and range of the encoding seconds
# (wall-clock, summed over the files) and the median of the processes'
# processor seconds (user and system, both threads), which a shared
# machine's load disturbs less.
#
#   bench/compare_pack_builds.sh OLD_BUILD NEW_BUILD [RUNS] [DLL_FOLDER]
#
# RUNS (default 7, at least 5) runs of each build per effort.
set -euo pipefail

old=$(realpath "$1")/bench/hzl_encode_time
new=$(realpath "$2")/bench/hzl_encode_time
runs=${3:-7}
folder=${4:-/usr/lib/i386-linux-gnu/wine/i386-windows}
[ -x "$old" ] && [ -x "$new" ] || { echo "hzl_encode_time missing in a build: --target hzl_encode_time" >&2; exit 2; }
[ "$runs" -ge 5 ] || { echo "RUNS must be at least 5" >&2; exit 2; }
files=()
for name in comctl32 kernelbase msi ole32 user32 jscript msvcr120 ntdll gdi32 kernel32 advapi32 ws2_32; do
    [ -f "$folder/$name.dll" ] || { echo "$folder/$name.dll missing" >&2; exit 2; }
    files+=("$folder/$name.dll")
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# stats FILE: median, lowest and highest of the numbers in FILE.
stats() { sort -g "$1" | awk '{ v[NR] = $1 } END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f %.3f %.3f", m, v[1], v[NR] }'; }

printf '%-8s %-6s %12s %9s %19s %9s\n' effort build compressed median "range" "cpu s"
for effort in default --fast; do
    flag=()
    [ "$effort" = --fast ] && flag=(--fast)
    for side in old new; do
        mkdir -p "$work/$side"
        : >"$work/$side.seconds"
        : >"$work/$side.cpu"
    done
    for ((run = 0; run < runs; ++run)); do
        for side in old new; do
            binary=$old
            [ "$side" = new ] && binary=$new
            TIMEFORMAT='%U %S'
            { time "$binary" "${flag[@]}" -o "$work/$side" "${files[@]}" >"$work/$side.txt"; } 2>"$work/time.txt"
            awk '{ printf "%.3f\n", $1 + $2 }' "$work/time.txt" >>"$work/$side.cpu"
            awk '{ s += $3 } END { printf "%.6f\n", s }' "$work/$side.txt" >>"$work/$side.seconds"
        done
        for i in "${!files[@]}"; do
            cmp -s "$work/old/$i.lh1" "$work/new/$i.lh1" || { echo "the streams of ${files[$i]} differ ($effort)" >&2; exit 1; }
        done
    done
    for side in old new; do
        total=$(awk '{ s += $2 } END { print s }' "$work/$side.txt")
        read -r median low high <<<"$(stats "$work/$side.seconds")"
        read -r cpu _ _ <<<"$(stats "$work/$side.cpu")"
        printf '%-8s %-6s %12d %9s %9s..%-9s %9s\n' "$effort" "$side" "$total" "$median" "$low" "$high" "$cpu"
    done
done
