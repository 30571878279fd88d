#!/usr/bin/env bash
# The peak memory of hzl build with one large row, against its goal: the
# finished launcher's size plus 128 MiB.
#   bench/hzl_build_memory.sh HZL STUB DEMO_SET [MIB]
# The row (QuodraServ.exe, MIB MiB, 600 by default: Wine's 32-bit DLLs over
# and over) goes in twice: given packed as QuodraServ.ex_ (packed here
# first, not measured), and given plain, which hzl build packs itself. Peak
# memory is the maximum resident set size that /usr/bin/time reports.
set -euo pipefail
hzl=$1
stub=$2
demo_set=$3
mib=${4:-600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

dlls=/usr/lib/i386-linux-gnu/wine/i386-windows
[ -d "$dlls" ] || dlls=/usr/lib/x86_64-linux-gnu/wine/i386-windows
row=$work/QuodraServ.exe
while [ "$(stat -c %s "$row" 2>/dev/null || echo 0)" -lt $((mib << 20)) ]; do
    cat "$dlls"/*.dll >>"$row"
done
truncate -s $((mib << 20)) "$row"
"$hzl" pack --fast "$row" "$work/QuodraServ.ex_"

measure() {
    local label=$1 set=$2 out=$work/launcher.exe peak seconds size limit
    /usr/bin/time -f '%M %e' -o "$work/time" "$hzl" build --stub "$stub" "$set" "$out" >/dev/null 2>"$work/stderr" ||
        { cat "$work/stderr" >&2; exit 1; }
    read -r peak seconds <"$work/time"
    size=$(stat -c %s "$out")
    limit=$(((size >> 10) + (128 << 10)))
    printf '%-28s launcher %10d bytes  peak %8d KiB  goal %8d KiB  %s  %6.1f s\n' "$label" "$size" "$peak" \
        "$limit" "$([ "$peak" -le "$limit" ] && echo met || echo MISSED)" "$seconds"
    rm -f "$out"
}

for form in packed plain; do
    set=$work/set-$form
    mkdir "$set"
    cp "$demo_set"/* "$set/"
    rm -f "$set/QuodraServ.ex_" "$set/sources.txt"
    if [ "$form" = packed ]; then ln "$work/QuodraServ.ex_" "$set/"; else ln "$row" "$set/"; fi
    measure "$mib MiB row, given $form" "$set"
done
