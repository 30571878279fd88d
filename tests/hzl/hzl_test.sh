#!/usr/bin/env bash
# Checks the hzl command line: hzl_test.sh FIXTURE_DIR HZL [RUNNER...]
# The runner (for example Wine) goes before HZL when given.
set -uo pipefail
fixtures=$1
shift
hzl_program=$1
shift
hzl=("$@" "$hzl_program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../shell_checks.sh"

# Usage errors: one line saying what was wrong, then where the help is
# (arguments | words of the first line).
cases=(
    "|no command given"
    "expand|hzl expand: expected 2 arguments"
    "expand one|hzl expand: one more argument is needed"
    "expand a b c|hzl expand: too many arguments (from \"c\" on)"
    "info|hzl info: one more argument is needed"
    "info a b|hzl info: too many arguments"
    "pack|hzl pack: expected 2 arguments"
    "pack --fast one|hzl pack: one more argument is needed"
    "pack --slow a b|hzl pack: unknown option --slow"
    "bogus x|unknown command bogus"
    "help bogus|no command bogus"
)
for row in "${cases[@]}"; do
    IFS='|' read -r args words <<<"$row"
    # shellcheck disable=SC2086
    run 2 $args
    [ "$(tr -d '\r' <"$work/stderr" | wc -l)" -eq 2 ] || fail "'$args' printed more than two lines: $(cat "$work/stderr")"
    tr -d '\r' <"$work/stderr" | head -1 | grep -qF -- "$words" || fail "'$args': no '$words' in: $(cat "$work/stderr")"
    tr -d '\r' <"$work/stderr" | tail -1 | grep -qE "^hzl: see 'hzl (--help|help [a-z]+)'$" ||
        fail "'$args' points to no help: $(cat "$work/stderr")"
done

# Help and version: on stdout, exit 0. The overall help lists every command
# and the exit codes; a command's help its usage, options and exit codes.
run 0 --help
for command in pack expand info build list verify unpack; do
    tr -d '\r' <"$work/stdout" | grep -q "^  hzl $command " || fail "--help does not list $command"
done
grep -q '^exit codes: 0 success; 1 failure' "$work/stdout" || fail "--help gives no exit codes"
[ ! -s "$work/stderr" ] || fail "--help wrote on stderr: $(cat "$work/stderr")"
# arguments | a line of the help
cases=(
    "help pack|  --fast         about twice as fast, a little larger"
    "pack --help|usage: hzl pack [--fast] [--threads N] IN OUT"
    "expand --help|usage: hzl expand IN OUT"
    "help info|usage: hzl info IN"
    "help build|  --file-version VERSION     the fixed file version and FileVersion"
    "build --help|  Setup.ex_         or Setup.exe"
    "build --stub x --help|A read-only OUT is refused, and so is an OUT inside SET_DIR; the new file"
    "help list|usage: hzl list LAUNCHER"
    "verify --help|usage: hzl verify LAUNCHER [SET_DIR]"
    "unpack --help|  --expand  the expanded files of the compressed rows too"
)
for row in "${cases[@]}"; do
    IFS='|' read -r args line <<<"$row"
    # shellcheck disable=SC2086
    run 0 $args
    tr -d '\r' <"$work/stdout" | grep -qxF -- "$line" || fail "'$args' does not show '$line': $(cat "$work/stdout")"
    grep -q '^exit codes: ' "$work/stdout" || fail "'$args' gives no exit codes"
done
run 0 --version
tr -d '\r' <"$work/stdout" | grep -qxE 'hzl [0-9]+(\.[0-9]+)*' || fail "--version printed: $(cat "$work/stdout")"

# A successful expansion.
run 0 expand "$fixtures/one.ex_" "$work/one"
[ "$(cat "$work/one")" = "A" ] || fail "one.ex_ did not expand to A"
run 0 expand "$fixtures/report_setup32.ex_" "$work/report.exe"
size=$(awk -F'|' '$1 == "report_setup32.ex_" { print $2 }' "$fixtures/expansions.txt")
[ "$(stat -c %s "$work/report.exe")" -eq "$size" ] || fail "report_setup32.ex_ expanded to the wrong size"

# A program packed at either effort expands to itself.
for effort in "" "--fast"; do
    # shellcheck disable=SC2086
    run 0 pack $effort "$work/report.exe" "$work/report.ex_"
    run 0 expand "$work/report.ex_" "$work/back.exe"
    cmp -s "$work/report.exe" "$work/back.exe" || fail "pack $effort and expand did not give the program back"
done
rm -f "$work/report.ex_" "$work/back.exe"

# Failures: exit 1, the message on stderr, no output file left behind.
run 1 expand "$work/missing.ex_" "$work/out"
expect_stderr "hzl: Lzrw1 : Inputfile $work/missing.ex_ not found !"
[ ! -e "$work/out" ] || fail "output left after a missing input"

printf '!HZ' >"$work/short.ex_"
run 1 expand "$work/short.ex_" "$work/out"
expect_stderr "hzl: Lzrw1 : ERROR READING FROM $work/short.ex_ !"
[ ! -e "$work/out" ] || fail "output left after a short header"

printf '!HZL\003\000\000\000' >"$work/empty3.ex_"
run 1 expand "$work/empty3.ex_" "$work/out"
expect_stderr "hzl: Lzrw1/LZH : UNEXPECTED END OF $work/empty3.ex_ !"
[ ! -e "$work/out" ] || fail "output left after a stream cut short"

# A failed expansion or pack leaves an older output as it was, with no
# temporary file beside it (command | input).
mkdir "$work/older"
for row in "expand|$work/empty3.ex_" "expand|$work/short.ex_" "expand|$work/missing.ex_" "pack|$work/missing"; do
    IFS='|' read -r command input <<<"$row"
    echo older >"$work/older/out"
    run 1 "$command" "$input" "$work/older/out"
    [ "$(cat "$work/older/out")" = older ] || fail "a failed $command of $input changed the older output"
    [ "$(ls -A "$work/older")" = out ] || fail "a failed $command of $input left $(ls -A "$work/older")"
done

# An OUT that is not a file is refused before any work: the rename would
# put a file in place of the FIFO or device (command | input). Wine shows a
# FIFO as no kind of file, so only the host's hzl is asked.
if [ ${#hzl[@]} -eq 1 ]; then
    mkfifo "$work/fifo"
    for row in "expand|$fixtures/one.ex_" "pack|$fixtures/one.ex_"; do
        IFS='|' read -r command input <<<"$row"
        run 1 "$command" "$input" "$work/fifo"
        expect_stderr "hzl: the output $work/fifo is a FIFO, not a file"
        [ -p "$work/fifo" ] || fail "$command replaced the FIFO"
    done
fi

# info.
run 0 info "$fixtures/words4096.ex_"
expected_info="signature:     !HZL
expanded size: 4096
stream size:   970
ratio:         23.7%"
[ "$(tr -d '\r' <"$work/stdout")" = "$expected_info" ] || fail "info printed: $(cat "$work/stdout")"

# info checks the header as the expansion does: the same failures, the same
# messages (file | message after "Lzrw1 : ").
printf 'MZ\220\000\003\000\000\000' >"$work/plain.exe"
printf '!HZL\000\000\000\200' >"$work/negative.ex_"
for row in "short.ex_|ERROR READING FROM $work/short.ex_ !" \
           "plain.exe|$work/plain.exe : NOT A COMPRESSED FILE !" \
           "negative.ex_|$work/negative.ex_ : BAD EXPANDED SIZE !"; do
    IFS='|' read -r file message <<<"$row"
    run 1 info "$work/$file"
    expect_stderr "hzl: Lzrw1 : $message"
    run 1 expand "$work/$file" "$work/out"
    expect_stderr "hzl: Lzrw1 : $message"
done

exit $((failures > 0))
