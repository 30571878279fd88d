#!/usr/bin/env bash
# Checks hzl build, list and unpack on the real stub, and the launchers they
# write against readers of their own: the checksum, sections and directories
# (pe_check.py, objdump), the resources (wrestool), a signature
# (osslsigncode).
#   hzl_launcher_test.sh STUB DEMO_SET DEMO_LAUNCHER OBJDUMP HZL [RUNNER...]
# The runner (for example Wine) goes before HZL when given.
set -uo pipefail
stub=$1
demo_set=$2
demo_launcher=$3
objdump=$4
shift 4
hzl_program=$1
shift
hzl=("$@" "$hzl_program")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$here/../shell_checks.sh"
source "$here/../../scripts/payload_table.sh"

table=$(dirname "$demo_launcher")/payload_table.txt
rows=$(payload_rows "$table" | wc -l)
compressed_rows=$(payload_rows "$table" | grep -c '[^|]$')

# stdout without the CR of Windows programs' line ends.
out() { tr -d '\r' <"$work/stdout"; }

# Usage errors.
for args in "build" "build one" "build --stub" "build --stub s one" "build --bogus x a b" "list" "list a b" \
            "unpack one" "unpack --expand one" "unpack a b c"; do
    # shellcheck disable=SC2086
    run 2 $args
    grep -q '^usage: hzl expand IN OUT' "$work/stderr" || fail "no usage text for '$args'"
done
run 0 --help
for command in build list unpack; do
    out | grep -q "^       hzl $command " || fail "--help does not list $command"
done

# The demo set written into the stub is the build's own launcher, byte for byte.
run 0 build --stub "$stub" "$demo_set" "$work/demo.exe"
cmp -s "$work/demo.exe" "$demo_launcher" || fail "hzl build of the demo set differs from the build's launcher"
[ "$(out | grep -c '^payload: ')" -eq "$rows" ] || fail "hzl build printed: $(out)"

# Readers of their own find a sound image with the set in its resources.
python3 "$here/pe_check.py" "$work/demo.exe" || fail "pe_check found faults in the demo launcher"
"$objdump" -p "$work/demo.exe" >"$work/objdump.txt" 2>&1 || fail "objdump cannot read the launcher"
grep -q 'Resource Directory \[.rsrc\]' "$work/objdump.txt" || fail "objdump sees no resource directory"
resource=0
while IFS='|' read -r _ name _; do
    resource=$((resource + 1))
    wrestool -x --raw --type=FILE --name="TEST$resource" "$work/demo.exe" >"$work/resource" 2>/dev/null
    cmp -s "$work/resource" "$demo_set/$name" || fail "wrestool: TEST$resource is not $name"
done < <(payload_rows "$table")

# list: the digest, no signature, the strings, every row expanding cleanly.
run 0 list "$work/demo.exe"
out | grep -qx "sha-256:  $(sha256sum "$work/demo.exe" | cut -d' ' -f1)" || fail "list shows another digest: $(out)"
out | grep -qx 'signed:   no' || fail "list shows a signature: $(out)"
out | grep -qE '^  CompanyName +Brenvik Software$' || fail "list shows no company: $(out)"
[ "$(out | grep -c ', expands cleanly$')" -eq "$compressed_rows" ] ||
    fail "list does not show $compressed_rows clean expansions: $(out)"
out | grep -qE '^  TEST4  Liesmich.txt +[0-9]+ bytes$' || fail "list shows no plain row: $(out)"

# unpack writes the seven files, and with --expand the expanded ones.
run 0 unpack --expand "$work/demo.exe" "$work/unpacked"
while IFS='|' read -r _ name plain; do
    cmp -s "$work/unpacked/$name" "$demo_set/$name" || fail "unpack: $name differs from the set's"
    if [ -n "$plain" ]; then
        "${hzl[@]}" expand "$demo_set/$name" "$work/expected" >/dev/null 2>&1
        cmp -s "$work/unpacked/$plain" "$work/expected" || fail "unpack --expand: $plain differs"
    fi
done < <(payload_rows "$table")

# Another icon and other version strings, non-ASCII ones among them.
sed 's/f/c/g' "$here/../../payload/mainicon.txt" >"$work/icon.txt"
python3 "$here/../../payload/make_payload_file.py" icon "$work/icon.txt" "$work/other.ico"
run 0 build --stub "$stub" --icon "$work/other.ico" --company 'Ærøskøbing & Söhne "AG"' --trademarks 'Brenvik™' \
    "$demo_set" "$work/options.exe"
python3 "$here/pe_check.py" "$work/options.exe" || fail "pe_check found faults in the launcher with options"
wrestool -x --type=14 --name=MAINICON "$work/options.exe" >"$work/extracted.ico" 2>/dev/null
# wrestool's icon file has 20 bytes more after the image, for the stub's own
# icon (made by windres) as well.
cmp -s -n "$(stat -c %s "$work/other.ico")" "$work/extracted.ico" "$work/other.ico" || fail "wrestool does not give back the icon that was set"
run 0 list "$work/options.exe"
out | grep -qxF '  CompanyName       Ærøskøbing & Söhne "AG"' || fail "list shows another company: $(out)"
out | grep -qxF '  LegalTrademarks   Brenvik™' || fail "list shows other trademarks: $(out)"
out | grep -qE '^  ProductName +Brenvik Server$' || fail "a string that was not set changed: $(out)"

# A signed launcher verifies, and list and unpack still read it.
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=hzl-probe -days 2 -keyout "$work/key.pem" \
    -out "$work/certificate.pem" >/dev/null 2>&1 || fail "no test certificate"
osslsigncode sign -certs "$work/certificate.pem" -key "$work/key.pem" -h sha256 -in "$work/demo.exe" \
    -out "$work/signed.exe" >/dev/null 2>&1 || fail "osslsigncode cannot sign the launcher"
osslsigncode verify -CAfile "$work/certificate.pem" -in "$work/signed.exe" >"$work/verify.txt" 2>&1 ||
    fail "the signed launcher does not verify: $(cat "$work/verify.txt")"
run 0 list "$work/signed.exe"
out | grep -qx 'signed:   yes (Authenticode)' || fail "list does not show the signature: $(out)"
run 0 unpack "$work/signed.exe" "$work/unpacked-signed"
cmp -s "$work/unpacked-signed/Setup.ex_" "$demo_set/Setup.ex_" || fail "unpack of the signed launcher"

# Broken inputs: a launcher cut short, one whose first payload resource is
# said to reach past the file, a text file, the stub.
head -c 300000 "$work/demo.exe" >"$work/cut.exe"
python3 - "$work/demo.exe" "$work/outside.exe" "$(stat -c %s "$demo_set/QuodraServMan.ex_")" <<'PY'
import struct, sys
data = bytearray(open(sys.argv[1], "rb").read())
# The data entry of TEST1: its RVA, then its size; the first such size in the
# file lies in the tree's data entries, before the bytes.
at = data.index(struct.pack("<II", int(sys.argv[3]), 0)) - 4
struct.pack_into("<I", data, at + 4, 0x7FFFFFF0)
open(sys.argv[2], "wb").write(data)
PY
echo "not a program" >"$work/text.exe"
echo "Setup.ex_ as the set holds it" >"$work/Setup.ex_.txt"

# file | command | words of the message on stderr
cases=(
    "cut.exe|list|is not a launcher|lies outside the file"
    "cut.exe|unpack|is not a launcher|lies outside the file"
    "outside.exe|list|is not a launcher|resource TEST1 lies outside the file"
    "outside.exe|unpack|is not a launcher|resource TEST1 lies outside the file"
    "text.exe|list|is not a launcher|no MZ header"
    "text.exe|unpack|is not a launcher|no MZ header"
    "stub|list|is not a launcher|carries no payload resources"
    "stub|unpack|is not a launcher|lacks the payload resource TEST1"
    "missing.exe|list|cannot read"
)
for row in "${cases[@]}"; do
    IFS='|' read -r file command words <<<"$row"
    path=$work/$file
    [ "$file" = stub ] && path=$stub
    rm -rf "$work/out"
    if [ "$command" = list ]; then run 1 list "$path"; else run 1 unpack "$path" "$work/out"; fi
    IFS='|' read -ra parts <<<"$words"
    for word in "${parts[@]}"; do
        grep -qF -- "$word" "$work/stderr" || fail "$command $file: no '$word' in: $(cat "$work/stderr")"
    done
    [ ! -e "$work/out" ] || fail "$command $file: wrote into the folder"
done

# hzl build refuses what it cannot use and leaves no launcher behind.
# arguments | words of the message
cases=(
    "--stub $work/text.exe $demo_set|is not a launcher"
    "--stub $demo_launcher $demo_set|is not a launcher stub|already carries TEST1"
    "--stub $stub --icon $work/text.exe $demo_set|cannot use the icon|not an icon file"
    "--stub $stub $work/no-set|lacks QuodraServMan.ex_ (or QuodraServMan.exe to pack it from)"
    "--stub $work/missing.exe $demo_set|cannot read $work/missing.exe"
)
for row in "${cases[@]}"; do
    IFS='|' read -ra parts <<<"$row"
    # shellcheck disable=SC2086
    run 1 build ${parts[0]} "$work/refused.exe"
    for word in "${parts[@]:1}"; do
        grep -qF -- "$word" "$work/stderr" || fail "build ${parts[0]}: no '$word' in: $(cat "$work/stderr")"
    done
    leftovers=$(find "$work" -maxdepth 1 -name 'refused.exe*')
    [ -z "$leftovers" ] || fail "build ${parts[0]}: left behind: $leftovers"
done

exit $((failures > 0))
