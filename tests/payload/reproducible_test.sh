#!/usr/bin/env bash
# Builds the demo launcher from the same sources in two folders, of other
# names and depths, and at two times, and checks that both are the same
# bytes:
#   reproducible_test.sh SOURCE SCRATCH TOOLCHAIN HZL
set -uo pipefail
source_dir=$1
scratch=$2
toolchain=$3
hzl=$4
rm -rf "$scratch"
mkdir -p "$scratch"
source "$(dirname "$0")/../shell_checks.sh"

folders=("$scratch/one" "$scratch/a second folder/deeper")
number=0
for folder in "${folders[@]}"; do
    number=$((number + 1))
    log=$scratch/build-$number
    cmake -S "$source_dir" -B "$folder" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=MinSizeRel -DHZL_EXECUTABLE="$hzl" >"$log.configure.log" 2>&1 ||
        { fail "configuring $folder failed: $(tail -20 "$log.configure.log")"; continue; }
    cmake --build "$folder" --target BrenvikServerSetup -j 2 >"$log.build.log" 2>&1 ||
        fail "building $folder failed: $(tail -20 "$log.build.log")"
    # A second apart at least, so that a time stamp would differ.
    sleep 1
done
first=${folders[0]}/BrenvikServerSetup.exe
second=${folders[1]}/BrenvikServerSetup.exe
if ! cmp "$first" "$second"; then
    fail "the launchers differ"
fi
sha256sum "$first" "$second"
[ "$failures" -eq 0 ] || exit 1
rm -rf "$scratch"
