#!/usr/bin/env bash
# Times two builds of hzl expand against each other by turns, on the stream
# that compare_expand.sh keeps in BUILD/bench/expand (run that first):
#
#   bench/compare_hzl_builds.sh BUILD OLD_HZL NEW_HZL
#
# On shared cores the speed of one side against lhasa moves with the load
# from run to run; two builds of the same program, run by turns, meet the
# same load, and their processor time (user and system) scatters less than
# the wall-clock time. RUNS (default 31) sets the runs of each side; the
# medians and the least of each are printed, and the lower quartile of the
# processor time, after a check that both expand the stream alike. Where the
# shared cores go through slow phases, which can catch more runs of one side
# than of the other, the lower quartile moves least from one call to the next.
set -euo pipefail

build=$(realpath "$1")
old=$(realpath "$2")
new=$(realpath "$3")
runs=${RUNS:-31}
container=$(ls "$build"/bench/expand/*.ex_ 2>/dev/null | head -1)
[ -n "$container" ] || { echo "no stream in $build/bench/expand: run bench/compare_expand.sh $1 first" >&2; exit 2; }

out_parent=/tmp
[ "$(stat -f -c %T /dev/shm 2>/dev/null)" = tmpfs ] && out_parent=/dev/shm
work=$(mktemp -d "$out_parent/compare_hzl_builds.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$old" expand "$container" "$work/old.out"
"$new" expand "$container" "$work/new.out"
cmp -s "$work/old.out" "$work/new.out" || { echo "the two builds expand the stream differently" >&2; exit 1; }

python3 - "$(dirname "$(realpath "$0")")" "$runs" "$container" "$work" "$old" "$new" <<'PY'
import statistics, sys
sys.path.insert(0, sys.argv[1])
from by_turns import time_by_turns
runs, container, work = int(sys.argv[2]), sys.argv[3], sys.argv[4]
paths = {"old": sys.argv[5], "new": sys.argv[6]}
wall, cpu = time_by_turns({side: [paths[side], "expand", container, f"{work}/{side}.out"] for side in paths}, runs)
quartile = {side: statistics.quantiles(cpu[side], n=4)[0] for side in ("old", "new")}
print("%-4s %-50s %10s %10s %12s %10s %10s" % ("", "hzl", "median s", "least s", "cpu median", "cpu least",
                                              "cpu q1"))
for side in ("old", "new"):
    print("%-4s %-50s %10.4f %10.4f %12.4f %10.4f %10.4f" % (side, paths[side], statistics.median(wall[side]),
                                                         min(wall[side]), statistics.median(cpu[side]),
                                                         min(cpu[side]), quartile[side]))
print("new against old: %.2fx the speed in wall-clock medians, %.2fx in processor-time medians, "
      "%.2fx in their lower quartiles" % (
          statistics.median(wall["old"]) / statistics.median(wall["new"]),
          statistics.median(cpu["old"]) / statistics.median(cpu["new"]), quartile["old"] / quartile["new"]))
PY
