# Sourced by the shell tests. A failed check is counted and the test goes on;
# it exits non-zero at the end when any check failed.
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# run EXPECTED_EXIT ARGS...: runs the command in the array hzl with ARGS,
# keeping its stdout and stderr in $work.
run() {
    local expected=$1
    shift
    "${hzl[@]}" "$@" >"$work/stdout" 2>"$work/stderr"
    local got=$?
    [ "$got" -eq "$expected" ] || fail "hzl $* exited $got, not $expected"
}

# expect_stderr LINE: the last run printed LINE on stderr. Windows programs
# end their lines in CR LF.
expect_stderr() {
    tr -d '\r' <"$work/stderr" | grep -qxF -- "$1" || fail "stderr lacks '$1': $(cat "$work/stderr")"
}
