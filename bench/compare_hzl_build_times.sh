#!/usr/bin/env bash
# Times two builds of hzl build against each other by turns, on one stub and
# one installation set:
#
#   bench/compare_hzl_build_times.sh OLD_HZL NEW_HZL STUB SET
#
# for instance the win32 build's stub and the demo set as it packed it:
#
#   build/host/tools/hzl/hzl unpack build/win32/BrenvikServerSetup.exe /tmp/demo
#   bench/compare_hzl_build_times.sh OLD/hzl build/host/tools/hzl/hzl \
#       build/win32/BrenvikServerSetup-stub.exe /tmp/demo
#
# Both must write the same launcher, byte for byte, or nothing is timed.
# RUNS (default 31) sets the runs of each side, pinned with taskset to
# TWO_CORES (default 0,1); each turn the other side goes first, and the
# medians and the least of the wall-clock and processor times are printed.
set -euo pipefail

old=$(realpath "$1")
new=$(realpath "$2")
stub=$(realpath "$3")
set_dir=$(realpath "$4")
runs=${RUNS:-31}
cores=${TWO_CORES:-0,1}

out_parent=/tmp
[ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && out_parent=/dev/shm
work=$(mktemp -d "$out_parent/compare_hzl_build_times.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$old" build --stub "$stub" "$set_dir" "$work/old.exe" >/dev/null
"$new" build --stub "$stub" "$set_dir" "$work/new.exe" >/dev/null
cmp -s "$work/old.exe" "$work/new.exe" || { echo "the two builds write different launchers" >&2; exit 1; }
echo "both write the same launcher: $(stat -c %s "$work/new.exe") bytes, sha256 $(sha256sum <"$work/new.exe" | cut -c1-64)"

python3 - "$(dirname "$(realpath "$0")")" "$runs" "$cores" "$stub" "$set_dir" "$work" "$old" "$new" "$1" "$2" <<'PY'
import statistics, subprocess, sys
sys.path.insert(0, sys.argv[1])
from by_turns import time_by_turns
runs, cores, stub, set_dir, work = int(sys.argv[2]), sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6]
paths = {"old": sys.argv[7], "new": sys.argv[8]}
# The table names each side as the command line did.
names = {"old": sys.argv[9], "new": sys.argv[10]}
wall, cpu = time_by_turns({side: ["taskset", "-c", cores, paths[side], "build", "--stub", stub, set_dir,
                                  f"{work}/{side}.exe"] for side in paths}, runs, stdout=subprocess.DEVNULL)
print("%d runs each, cores %s" % (runs, cores))
print("%-4s %-50s %10s %10s %12s %10s" % ("", "hzl", "median s", "least s", "cpu median", "cpu least"))
for side in ("old", "new"):
    print("%-4s %-50s %10.4f %10.4f %12.4f %10.4f" % (side, names[side], statistics.median(wall[side]),
                                                  min(wall[side]), statistics.median(cpu[side]), min(cpu[side])))
print("new against old: %.2fx the speed in wall-clock medians, %.2fx in processor-time medians" % (
    statistics.median(wall["old"]) / statistics.median(wall["new"]),
    statistics.median(cpu["old"]) / statistics.median(cpu["new"])))
PY
