#!/usr/bin/env bash
# Builds a small Windows program signed by the build's signing step:
#   signing_test.sh PROBE_SOURCE SCRATCH C_COMPILER
# The throw-away self-signed certificate's password must appear nowhere: not
# among osslsigncode's arguments, in the build's output, cache or generated files.
set -uo pipefail
probe_source=$1
scratch=$2
c_compiler=$3
rm -rf "$scratch"
mkdir -p "$scratch"
source "$(dirname "$0")/../shell_checks.sh"

# Spaces, quotes, a dollar sign and a semicolon break a password that passes
# through a shell unquoted.
password='Pr0be "pass" $word; x'
wrong='Wr0ng-pr0be-password'

openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=signing-probe -days 2 \
    -keyout "$scratch/key.pem" -out "$scratch/certificate.pem" 2>"$scratch/openssl.log" &&
    PASSWORD=$password openssl pkcs12 -export -inkey "$scratch/key.pem" -in "$scratch/certificate.pem" \
        -out "$scratch/certificate.p12" -passout env:PASSWORD 2>>"$scratch/openssl.log" ||
    { cat "$scratch/openssl.log"; echo "FAIL: no test certificate" >&2; exit 1; }

# osslsigncode runs through a wrapper that keeps its arguments, to show that
# the password is never one of them and that a time-stamp server reaches the
# call. No server can be reached from here, so the wrapper drops -ts and its
# value before signing.
mkdir -p "$scratch/bin"
{
    echo '#!/usr/bin/env bash'
    printf 'printf "%%s\\n" "$*" >>%q\n' "$scratch/osslsigncode-arguments.log"
    echo 'arguments=()'
    echo 'while [ $# -gt 0 ]; do [ "$1" = -ts ] && { shift 2; continue; }; arguments+=("$1"); shift; done'
    printf 'exec %q "${arguments[@]}"\n' "$(command -v osslsigncode)"
} >"$scratch/bin/osslsigncode"
chmod +x "$scratch/bin/osslsigncode"
export PATH="$scratch/bin:$PATH"

build=$scratch/build
program=$build/probe.exe
cmake -S "$probe_source" -B "$build" -G Ninja -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$c_compiler" \
    -DSIGNING_CERTIFICATE="$scratch/certificate.p12" >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; echo "FAIL: the probe does not configure" >&2; exit 1; }

signed() {
    osslsigncode verify -CAfile "$scratch/certificate.pem" -in "$program" >/dev/null 2>&1
}

# In this order: the builds that fail come first, so the last one also shows
# that a program left unsigned is signed when the build is run again.
# signing environment | build | program afterwards
cases=(
    "wrong password|fails|unsigned"
    "no password|fails|unsigned"
    "right password|succeeds|signed"
)
for row in "${cases[@]}"; do
    IFS='|' read -r label expected state <<<"$row"
    log=$scratch/${label// /-}.log
    case $label in
        "wrong password") SIGNING_PASSWORD=$wrong cmake --build "$build" >"$log" 2>&1 ;;
        "no password") (unset SIGNING_PASSWORD; cmake --build "$build") >"$log" 2>&1 ;;
        "right password") SIGNING_PASSWORD=$password cmake --build "$build" >"$log" 2>&1 ;;
    esac
    status=$?
    if [ "$expected" = fails ]; then
        [ "$status" -ne 0 ] || fail "$label: the build succeeded"
        grep -q '^sign-launcher: ' "$log" || fail "$label: no message from the signing step: $(cat "$log")"
    else
        [ "$status" -eq 0 ] || fail "$label: the build failed: $(cat "$log")"
    fi
    [ -f "$program" ] || fail "$label: no program"
    if [ "$state" = signed ]; then
        signed || fail "$label: the program does not verify as signed"
    else
        ! signed || fail "$label: the program is signed"
    fi
    leftovers=$(find "$build" -maxdepth 1 -name 'probe.exe?*')
    [ -z "$leftovers" ] || fail "$label: left behind: $leftovers"
done

[ -s "$scratch/osslsigncode-arguments.log" ] || fail "osslsigncode did not run through the wrapper"
grep -q ' -h sha256 ' "$scratch/osslsigncode-arguments.log" || fail "the signature's digest is not SHA-256"
grep -q -- '-ts ' "$scratch/osslsigncode-arguments.log" && fail "a time stamp was asked for without a server"
grep -q 'will expire with the certificate' "$scratch/right-password.log" ||
    fail "the build does not say that the signature expires with the certificate"

# With a time-stamp server the signing call asks it for an RFC 3161 time stamp.
server=http://timestamp.invalid/rfc3161
stamped=$scratch/stamped
cmake -S "$probe_source" -B "$stamped" -G Ninja -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$c_compiler" \
    -DSIGNING_CERTIFICATE="$scratch/certificate.p12" -DSIGNING_TIMESTAMP_URL="$server" \
    >"$scratch/stamped-configure.log" 2>&1 || fail "the probe with a server does not configure"
SIGNING_PASSWORD=$password cmake --build "$stamped" >"$scratch/stamped.log" 2>&1 ||
    fail "the build with a server failed: $(cat "$scratch/stamped.log")"
grep -q -- "-h sha256 -ts $server -in $stamped/probe.exe" "$scratch/osslsigncode-arguments.log" ||
    fail "the server did not reach the signing call: $(cat "$scratch/osslsigncode-arguments.log")"
! grep -q 'will expire' "$scratch/stamped.log" || fail "a time-stamped build says the signature will expire"
osslsigncode verify -CAfile "$scratch/certificate.pem" -in "$stamped/probe.exe" >/dev/null 2>&1 ||
    fail "the probe signed with a server configured does not verify"
leaks=$(grep -rlF -e "$password" -e "$wrong" "$build" "$stamped" "$scratch"/*.log)
[ -z "$leaks" ] || fail "a password appears in: $leaks"

# A password given to CMake is refused and does not stay in the cache.
refused=$scratch/refused
cmake -S "$probe_source" -B "$refused" -G Ninja -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER="$c_compiler" \
    -DSIGNING_CERTIFICATE="$scratch/certificate.p12" -DSIGNING_PASSWORD="$wrong" >"$scratch/refused.log" 2>&1 &&
    fail "a password given to CMake was accepted"
grep -q 'SIGNING_PASSWORD' "$scratch/refused.log" || fail "no message about SIGNING_PASSWORD: $(cat "$scratch/refused.log")"
! grep -rqF -e "$wrong" "$refused" || fail "a password given to CMake stayed in its files"

[ "$failures" -eq 0 ] || exit 1
