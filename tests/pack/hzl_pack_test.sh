#!/usr/bin/env bash
# Checks hzl pack from the command line: hzl_pack_test.sh HZL
set -uo pipefail
hzl=("$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../shell_checks.sh"

# Only the named files are in the work folder: no temporary file is left.
expect_files() {
    local listed
    listed=$(cd "$work" && ls -A | grep -v -x -e stdout -e stderr | tr '\n' ' ')
    [ "$listed" = "$* " ] || fail "work folder holds '$listed', not '$* '"
}

# A pack, then an expansion back, both silent when stderr is no terminal.
head -c 6000000 /dev/urandom >"$work/noise"
seq 1 200000 >"$work/text"
cat "$work/noise" "$work/text" >"$work/plain"
run 0 pack "$work/plain" "$work/plain.pa_"
[ ! -s "$work/stderr" ] || fail "pack wrote to stderr: $(cat "$work/stderr")"
run 0 info "$work/plain.pa_"
grep -qxF "expanded size: $(stat -c %s "$work/plain")" "$work/stdout" || fail "info: $(cat "$work/stdout")"
run 0 expand "$work/plain.pa_" "$work/back"
cmp -s "$work/plain" "$work/back" || fail "pack and expand did not give the input back"
expect_files back noise plain plain.pa_ text

# The fast effort: smaller than the input, expanding to it.
run 0 pack --fast "$work/text" "$work/text.pa_"
[ ! -s "$work/stderr" ] || fail "pack --fast wrote to stderr: $(cat "$work/stderr")"
run 0 expand "$work/text.pa_" "$work/back"
cmp -s "$work/text" "$work/back" || fail "pack --fast and expand did not give the input back"
[ "$(stat -c %s "$work/text.pa_")" -lt "$(stat -c %s "$work/text")" ] || fail "pack --fast did not compress text"
run 2 pack --best "$work/text" "$work/text.pa_"
rm -f "$work/text.pa_"

# The thread count changes nothing in the output, at either effort; it
# must be a whole number from 1 on.
for effort in "" --fast; do
    run 0 pack $effort "$work/plain" "$work/threads.pa_"
    for threads in 1 3 16; do
        run 0 pack $effort --threads "$threads" "$work/plain" "$work/threads$threads.pa_"
        cmp -s "$work/threads.pa_" "$work/threads$threads.pa_" ||
            fail "pack $effort --threads $threads differs from the default"
        rm -f "$work/threads$threads.pa_"
    done
    rm -f "$work/threads.pa_"
done
for threads in 0 -1 x 2x ""; do
    run 2 pack --threads "$threads" "$work/text" "$work/threads.pa_"
done
run 2 pack --threads "$work/text" "$work/threads.pa_"
expect_files back noise plain plain.pa_ text

# An empty input packs to the bare header.
: >"$work/empty"
run 0 pack "$work/empty" "$work/empty.pa_"
[ "$(od -An -tx1 "$work/empty.pa_" | tr -d ' \n')" = "21485a4c00000000" ] || fail "empty input packed to $(od -An -tx1 "$work/empty.pa_")"
rm -f "$work/empty" "$work/empty.pa_" "$work/noise" "$work/text" "$work/back"

# Refusals: exit 1, the message, no output and no temporary file left.
run 1 pack "$work/missing" "$work/out"
expect_stderr "hzl: cannot read $work/missing: No such file or directory"
expect_files plain plain.pa_

truncate -s 2147483648 "$work/huge"
run 1 pack "$work/huge" "$work/out"
expect_stderr "hzl: $work/huge is larger than 2147483647 bytes, the most that a compressed file can hold"
expect_files huge plain plain.pa_
rm -f "$work/huge"

# The input is read as the packing goes, so that a large one packs within
# memory far smaller than itself. One thread, as each further thread takes
# address space of its own for its stack and its heap. A sanitized build
# cannot run under a limit of address space, and packs it without one.
truncate -s 300000000 "$work/large"
if [ -n "${ASAN_OPTIONS:-}" ]; then
    run 0 pack --threads 1 "$work/large" "$work/large.pa_"
else
    (ulimit -v 200000 && run 0 pack --threads 1 "$work/large" "$work/large.pa_" && exit $((failures > 0))) ||
        fail "pack of 300 MB within 200 MB"
fi
run 0 info "$work/large.pa_"
grep -qxF "expanded size: 300000000" "$work/stdout" || fail "info: $(cat "$work/stdout")"
expect_files large large.pa_ plain plain.pa_
rm -f "$work/large" "$work/large.pa_"

run 1 pack "$work/plain" "$work/nowhere/out"
grep -q "^hzl: cannot write $work/nowhere/out: " "$work/stderr" || fail "stderr: $(cat "$work/stderr")"
expect_files plain plain.pa_

# A failed pack leaves an older output as it was.
echo older >"$work/out"
run 1 pack "$work/missing" "$work/out"
[ "$(cat "$work/out")" = "older" ] || fail "a failed pack changed the older output"

# A failed expansion leaves no temporary file either, and the older output
# as it was; a successful one replaces it.
printf 'MZ\220\000\003\000\000\000' >"$work/plain.exe"
run 1 expand "$work/plain.exe" "$work/out"
expect_stderr "hzl: Lzrw1 : $work/plain.exe : NOT A COMPRESSED FILE !"
expect_files out plain plain.exe plain.pa_
[ "$(cat "$work/out")" = "older" ] || fail "a failed expansion changed the older output"
echo older >"$work/out"
run 0 expand "$work/plain.pa_" "$work/out"
cmp -s "$work/plain" "$work/out" || fail "expand did not replace the older output"
rm -f "$work/plain.exe" "$work/out"

# An interrupted pack leaves neither the output nor a temporary file.
head -c 20000000 /dev/urandom >"$work/big"
rm -f "$work/out"
"${hzl[@]}" pack "$work/big" "$work/out" 2>/dev/null &
pid=$!
# Interrupt once the temporary output exists.
for _ in $(seq 1 500); do
    compgen -G "$work/out?*" >/dev/null && break
    sleep 0.01
done
kill -INT "$pid"
wait "$pid"
[ $? -ne 0 ] || fail "the interrupted pack finished before the signal; make its input larger"
expect_files big plain plain.pa_

exit $((failures > 0))
