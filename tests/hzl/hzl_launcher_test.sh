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

# Usage errors: one line saying what was wrong, and where the help is.
for args in "build" "build one" "build --stub" "build --stub s one" "build --bogus x a b" "list" "list a b" \
            "verify" "verify a b c" "unpack one" "unpack --expand one" "unpack a b c"; do
    # shellcheck disable=SC2086
    run 2 $args
    command=${args%% *}
    tr -d '\r' <"$work/stderr" | grep -qx "hzl: see 'hzl help $command'" || fail "no pointer to the help for '$args'"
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

# Rows with the same bytes point at one range of them, and every other row
# has a range of its own; the demo's Setup.ex_ and QuodraServ.ex_ are the
# same bytes.
python3 "$here/pe_check.py" --resources "$work/demo.exe" >"$work/resources.txt" ||
    fail "pe_check cannot list the demo launcher's resources"
declare -A range_of_digest digest_of_range
shared=0
resource=0
while IFS='|' read -r _ name _; do
    resource=$((resource + 1))
    range=$(awk -v name="TEST$resource" '$1 == "FILE" && $2 == name { print $4 "+" $5 }' "$work/resources.txt")
    digest=$(sha256sum <"$demo_set/$name" | cut -d' ' -f1)
    if [ -z "$range" ]; then
        fail "pe_check lists no resource TEST$resource"
    elif [ -n "${range_of_digest[$digest]:-}" ]; then
        [ "${range_of_digest[$digest]}" = "$range" ] || fail "$name has the bytes of an earlier row, not its range"
        shared=$((shared + 1))
    else
        [ -z "${digest_of_range[$range]:-}" ] || fail "$name shares the range $range of other bytes"
        range_of_digest[$digest]=$range
        digest_of_range[$range]=$digest
    fi
done < <(payload_rows "$table")
[ "$shared" -eq 1 ] || fail "the demo launcher has $shared rows sharing bytes, not 1: $(cat "$work/resources.txt")"

# pe_check takes bytes that two rows share, but not a row whose bytes
# overlap another's in part or reach past the resource section.
python3 - "$work/demo.exe" "$work/resources.txt" "$work" <<'PY'
import collections, struct, sys
data = open(sys.argv[1], "rb").read()
ranges = collections.Counter(tuple(line.split()[3:5]) for line in open(sys.argv[2]))
rva, size = next((int(r, 16), int(s)) for (r, s), count in ranges.items() if count == 2)
entry = struct.pack("<IIII", rva, size, 0, 0)
second = data.index(entry, data.index(entry) + 1)
for label, changed in (("overlap", (rva + 8, size)), ("outside", (rva, 0x7FFFFFF0))):
    patched = bytearray(data)
    struct.pack_into("<II", patched, second, *changed)
    open(f"{sys.argv[3]}/rsrc-{label}.exe", "wb").write(patched)
PY
for row in "overlap|overlap" "outside|lies outside .rsrc"; do
    IFS='|' read -r label words <<<"$row"
    python3 "$here/pe_check.py" "$work/rsrc-$label.exe" >"$work/pe_check.txt" &&
        fail "pe_check passes a launcher whose row's bytes $words"
    grep -qF -- "$words" "$work/pe_check.txt" || fail "pe_check on rsrc-$label.exe: $(cat "$work/pe_check.txt")"
done

# list: the digest, the checksum, no signature, the strings, every row
# expanding cleanly and matching the payload digest.
run 0 list "$work/demo.exe"
out | grep -qx "sha-256:  $(sha256sum "$work/demo.exe" | cut -d' ' -f1)" || fail "list shows another digest: $(out)"
out | grep -qE '^checksum: 0x[0-9a-f]{8}, matches the bytes$' || fail "list shows no good checksum: $(out)"
out | grep -qx 'signed:   no' || fail "list shows a signature: $(out)"
out | grep -qE '^  CompanyName +Brenvik Software$' || fail "list shows no company: $(out)"
[ "$(out | grep -c ', expands cleanly$')" -eq "$compressed_rows" ] ||
    fail "list does not show $compressed_rows clean expansions: $(out)"
out | grep -qE '^  TEST4  Liesmich.txt +[0-9]+ bytes$' || fail "list shows no plain row: $(out)"
out | grep -qx "         sha-256 $(sha256sum "$demo_set/Vertrag.txt" | cut -d' ' -f1), matches the digest" ||
    fail "list shows no digest of Vertrag.txt: $(out)"
[ "$(out | grep -c '^         sha-256 [0-9a-f]\{64\}, matches the digest$')" -eq "$rows" ] ||
    fail "list does not show $rows rows matching the digest: $(out)"

# verify: with the set the launcher was built from, and with one whose file
# changed since.
run 0 verify "$work/demo.exe" "$demo_set"
out | grep -qx 'verified: every check passed' || fail "verify with the demo set: $(out)"
[ "$(out | grep -c "matches the digest; the set's .* is the same$")" -eq "$rows" ] ||
    fail "verify does not find every row the same as the set's: $(out)"
cp -r "$demo_set" "$work/changed-set"
printf 'X' | dd of="$work/changed-set/Vertrag.txt" bs=1 seek=5 conv=notrunc status=none
run 1 verify "$work/demo.exe" "$work/changed-set"
out | grep -qE "^  TEST5  Vertrag.txt .*; DIFFERS from the set's Vertrag.txt$" || fail "verify misses the change: $(out)"
grep -qF 'it fails a check above' "$work/stderr" || fail "verify's failure: $(cat "$work/stderr")"

# A launcher with one byte of a payload row changed: list and verify name
# the row; the checksum no longer matches either.
python3 - "$work/demo.exe" "$demo_set/Vertrag.txt" "$work/damaged.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(open(sys.argv[2], "rb").read()) + 10
data[at] ^= 0x20
open(sys.argv[3], "wb").write(data)
PY
for command in list verify; do
    run 1 "$command" "$work/damaged.exe"
    out | grep -qE '^         sha-256 [0-9a-f]{64}, DOES NOT MATCH the digest|^  TEST5  Vertrag.txt +sha-256 [0-9a-f]{64}, DOES NOT MATCH the digest' ||
        fail "$command misses the changed row: $(out)"
    out | grep -qE '^checksum: 0x[0-9a-f]{8}, DOES NOT MATCH the bytes \(0x[0-9a-f]{8}\)$' ||
        fail "$command misses the checksum: $(out)"
done

# unpack writes a file for each row, and with --expand the expanded ones.
run 0 unpack --expand "$work/demo.exe" "$work/unpacked"
while IFS='|' read -r _ name plain; do
    cmp -s "$work/unpacked/$name" "$demo_set/$name" || fail "unpack: $name differs from the set's"
    if [ -n "$plain" ]; then
        "${hzl[@]}" expand "$demo_set/$name" "$work/expected" >/dev/null 2>&1
        cmp -s "$work/unpacked/$plain" "$work/expected" || fail "unpack --expand: $plain differs"
    fi
done < <(payload_rows "$table")

# Plain files with the same bytes are packed once, yet each row comes from
# its own file: a set whose setup program is the same file as QuodraServ.exe,
# and one where the two have the same size but differ in one byte. The
# program is the stub's first 60,000 bytes (its headers say it is one): an
# input of one chunk packs on one thread, and qemu, which runs the 32-bit
# hzl.exe here, breaks Wine programs that run several threads.
head -c 60000 "$stub" >"$work/small-program.exe"
for variant in same differs; do
    set=$work/plain-$variant
    rm -rf "$set"
    cp -r "$demo_set" "$set"
    rm "$set/Setup.ex_" "$set/QuodraServ.ex_"
    cp "$work/small-program.exe" "$set/Setup.exe"
    cp "$work/small-program.exe" "$set/QuodraServ.exe"
    [ "$variant" = same ] || printf 'X' | dd of="$set/QuodraServ.exe" bs=1 seek=1000 conv=notrunc status=none
    run 0 build --stub "$stub" "$set" "$work/plain-$variant.exe"
    run 0 unpack --expand "$work/plain-$variant.exe" "$work/unpacked-$variant"
    for name in Setup.exe QuodraServ.exe; do
        cmp -s "$work/unpacked-$variant/$name" "$set/$name" || fail "plain set ($variant): $name is not its source"
    done
done
# Where the two are the same, their row's bytes lie in the launcher once:
# the other launcher is larger by the packed QuodraServ.exe, give or take
# the padding of a resource (8 bytes) and of the section (512). A build
# that failed above has been counted already.
if [ -e "$work/plain-same.exe" ] && [ -e "$work/unpacked-differs/QuodraServ.ex_" ]; then
    packed=$(stat -c %s "$work/unpacked-differs/QuodraServ.ex_")
    growth=$(($(stat -c %s "$work/plain-differs.exe") - $(stat -c %s "$work/plain-same.exe")))
    if [ "$growth" -le $((packed - 512)) ] || [ "$growth" -ge $((packed + 8 + 512)) ]; then
        fail "the launcher with two programs the same is $growth bytes smaller, not about $packed"
    fi
fi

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

# A signed launcher verifies, and list and unpack still read it; list's
# check of the signature's digest agrees with osslsigncode's, also after a
# byte outside the payload changed.
openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=hzl-probe -days 2 -keyout "$work/key.pem" \
    -out "$work/certificate.pem" >/dev/null 2>&1 || fail "no test certificate"
osslsigncode sign -certs "$work/certificate.pem" -key "$work/key.pem" -h sha256 -in "$work/demo.exe" \
    -out "$work/signed.exe" >/dev/null 2>&1 || fail "osslsigncode cannot sign the launcher"
osslsigncode verify -CAfile "$work/certificate.pem" -in "$work/signed.exe" >"$work/verify.txt" 2>&1 ||
    fail "the signed launcher does not verify: $(cat "$work/verify.txt")"
run 0 list "$work/signed.exe"
out | grep -qx 'signed:   yes (Authenticode)' || fail "list does not show the signature: $(out)"
out | grep -qx 'signature: digest matches (certificate chain not checked)' || fail "list: $(out)"
run 0 verify "$work/signed.exe" "$demo_set"
run 0 unpack "$work/signed.exe" "$work/unpacked-signed"
cmp -s "$work/unpacked-signed/Setup.ex_" "$demo_set/Setup.ex_" || fail "unpack of the signed launcher"
python3 - "$work/signed.exe" "$work/signed-changed.exe" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
at = data.index(b"This program cannot be run in DOS mode")
data[at] ^= 0x20
open(sys.argv[2], "wb").write(data)
PY
osslsigncode verify -CAfile "$work/certificate.pem" -in "$work/signed-changed.exe" >"$work/verify.txt" 2>&1 &&
    fail "osslsigncode verifies the changed launcher"
grep -q 'MISMATCH' "$work/verify.txt" || fail "osslsigncode: $(cat "$work/verify.txt")"
run 1 list "$work/signed-changed.exe"
out | grep -qx 'signature: DOES NOT MATCH' || fail "list misses the changed signed launcher: $(out)"
[ "$(out | grep -c ', matches the digest$')" -eq "$rows" ] || fail "list: a row changed: $(out)"
run 1 verify "$work/signed-changed.exe"
out | grep -qx 'signature: DOES NOT MATCH' || fail "verify misses the changed signed launcher: $(out)"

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

# hzl build refuses what it cannot use, before it packs anything, with
# every fault named at once; it leaves no launcher, no temporary file beside
# it and nothing in the temporary folder (host runs only: Wine's temporary
# folder is its prefix's), and an older OUT as it was. Each case's set is a
# copy of the demo set, changed by its setup.
cp "$stub" "$work/plain-program.exe"
setup_case() {
    local set=$1 change=$2
    rm -rf "$set"
    cp -r "$demo_set" "$set"
    case $change in
        none) ;;
        no-two-rows) rm "$set/QuodraServMan.ex_" "$set/Liesmich.txt" ;;
        folder-row) rm "$set/Vertrag.txt" && mkdir "$set/Vertrag.txt" ;;
        dangling-row) rm "$set/Liesmich.txt" && ln -s "$work/nothing" "$set/Liesmich.txt" ;;
        fifo-row) rm "$set/Setup.lst" && mkfifo "$set/Setup.lst" ;;
        both-forms) cp "$work/plain-program.exe" "$set/Setup.exe" ;;
        empty-setup) rm "$set/Setup.ex_" && : >"$set/Setup.exe" ;;
        text-setup) rm "$set/Setup.ex_" && echo "not a program" >"$set/Setup.exe" ;;
        text-in-setup) echo "not a program" >"$work/text" && "${hzl[@]}" pack "$work/text" "$set/Setup.ex_" >/dev/null ;;
        # An MZ header whose e_lfanew points at zeros in the expansion's
        # second 32 KiB piece.
        no-pe-in-setup)
            { printf 'MZ'; head -c 58 /dev/zero; printf '\x10\x80\x00\x00'; head -c 40000 /dev/zero; } >"$work/mz"
            "${hzl[@]}" pack "$work/mz" "$set/Setup.ex_" >/dev/null ;;
        too-large) rm "$set/Vertrag.txt" && truncate -s 2200000000 "$set/Vertrag.txt" ;;
        warnings)
            echo extra >"$set/notes.txt"
            : >"$set/Liesmich.txt"
            printf 'Gr\xc3\xbc\xc3\x9fe\r\n' >"$set/Vertrag.txt"
            printf '[General]\r\n\x81\r\n' >"$set/Setup.lst" ;;
    esac
}
# setup | options and paths (SET and OUT stand for the case's) | exit code |
# OUT beforehand (none, older, read-only) | words of the message on stderr
set_path=$work/case-set
cases=(
    "no-two-rows|--stub $stub SET OUT|1|none|lacks QuodraServMan.ex_ (or QuodraServMan.exe to pack it from), Liesmich.txt"
    "folder-row|--stub $stub SET OUT|1|older|Vertrag.txt is a folder, not a file"
    "dangling-row|--stub $stub SET OUT|1|none|Liesmich.txt is a dangling link, not a file"
    "fifo-row|--stub $stub SET OUT|1|none|Setup.lst is a FIFO, not a file"
    "both-forms|--stub $stub SET OUT|1|older|holds both Setup.ex_ and Setup.exe"
    "empty-setup|--stub $stub SET OUT|1|none|Setup.exe|is empty, not a Windows program"
    "text-setup|--stub $stub SET OUT|1|none|Setup.exe|is a file without an MZ header, not a Windows program"
    "text-in-setup|--stub $stub SET OUT|1|older|the expansion of Setup.ex_|not a Windows program"
    "no-pe-in-setup|--stub $stub SET OUT|1|older|the expansion of Setup.ex_|is a file without a PE header"
    "none|--stub $stub SET SET/Setup.exe|1|none|lies in the installation set"
    "none|--stub $stub SET OUT|1|read-only|is read-only"
    "none|--stub $stub SET $work/nowhere/out.exe|1|none|the folder of the output $work/nowhere/out.exe does not exist"
    "none|--stub $stub SET $work|1|none|is a folder, not a file"
    "none|--stub $stub SET $stub|1|none|is the stub itself"
    "none|--stub $stub $work/no-set OUT|1|none|cannot read $work/no-set: no such folder"
    "no-two-rows|--stub $work/text.exe --icon $work/text.exe SET OUT|1|older|is not a launcher|cannot use the icon|lacks QuodraServMan.ex_"
    "none|--stub $demo_launcher SET OUT|1|none|is not a launcher stub|already carries"
    "none|--stub $work/missing.exe SET OUT|1|none|cannot read $work/missing.exe"
    "none|--stub $stub --company $(printf 'a\xffb') SET OUT|2|older|hzl build: --company: the value is not UTF-8 text"
    "none|--stub $stub --comments $(head -c 5000 /dev/zero | tr '\0' x) SET OUT|2|none|--comments: the value is longer than 4096 characters"
    "none|--stub $stub --file-version 1.2.x SET OUT|2|none|--file-version \"1.2.x\": give one to four numbers"
    "none|--stub $stub --product-version 1.2.3.4.5 SET OUT|2|none|more than four numbers"
    "too-large|--stub $stub SET OUT|1|older|bytes; no 32-bit Windows can map an image above 2143223808 bytes"
    "warnings|--stub $stub SET OUT|0|older|holds notes.txt, which no row takes|Liesmich.txt is empty|Vertrag.txt is not Windows-1252 text: it reads as UTF-8|Setup.lst is not Windows-1252 text: byte 0x81 at offset 11"
)
mkdir -p "$work/tmp"
number=0
for row in "${cases[@]}"; do
    IFS='|' read -ra parts <<<"$row"
    change=${parts[0]}
    number=$((number + 1))
    # Through Wine (where each run of hzl.exe takes seconds) a few cases show
    # that hzl.exe checks as hzl does: the faults found at once, both forms,
    # a setup program's expansion, an output in the set and one read-only,
    # a version option, the warnings.
    if [ $# -gt 0 ] && [[ " 1 5 8 9 10 15 20 23 " != *" $number "* ]]; then
        continue
    fi
    expected=${parts[2]}
    before=${parts[3]}
    output=$work/refused.exe
    setup_case "$set_path" "$change"
    args=()
    for word in ${parts[1]}; do
        case $word in
            SET) args+=("$set_path") ;;
            SET/*) args+=("$set_path/${word#SET/}") ; output=$set_path/${word#SET/} ;;
            OUT) args+=("$output") ;;
            *) args+=("$word") ;;
        esac
    done
    rm -f "$work/refused.exe"
    [ "$before" = none ] || echo older >"$output"
    [ "$before" != read-only ] || chmod 444 "$output"
    TMPDIR=$work/tmp run "$expected" build "${args[@]}"
    label="build $change ${parts[1]}"
    for word in "${parts[@]:4}"; do
        grep -qF -- "$word" "$work/stderr" || fail "$label: no '$word' in: $(cat "$work/stderr")"
    done
    if [ "$expected" -eq 0 ]; then
        [ "$(head -c 2 "$output")" = MZ ] || fail "$label: no launcher written"
    elif [ "$before" = none ]; then
        [ ! -e "$output" ] || [ -d "$output" ] || [ "$output" = "$stub" ] || fail "$label: wrote $output"
    else
        [ "$(cat "$output")" = older ] || fail "$label: the older output changed"
    fi
    leftovers=$(find "$(dirname "$output")" -maxdepth 1 -name "$(basename "$output").tmp*")
    [ -z "$leftovers" ] || fail "$label: left behind: $leftovers"
    if [ $# -eq 0 ] && [ -n "$(ls -A "$work/tmp")" ]; then
        fail "$label: left in the temporary folder: $(ls -A "$work/tmp")"
        rm -rf "${work:?}/tmp/"*
    fi
    chmod 644 "$output" 2>/dev/null
    rm -f "$work/refused.exe"
done

# The version options set the fixed numbers and the strings; a replaced
# launcher keeps the older file's permissions (host runs only).
echo older >"$work/versions.exe"
chmod 750 "$work/versions.exe"
run 0 build --stub "$stub" --file-version "2.5.0.77 (Beta)" --product-version 2.5 --file-description "Setup für X" \
    --original-filename X-Setup.exe --comments "Kommentar" "$demo_set" "$work/versions.exe"
# Windows keeps no Unix permissions, which Wine then makes up.
[ $# -gt 0 ] || [ "$(stat -c %a "$work/versions.exe")" = 750 ] ||
    fail "the launcher did not keep the older file's permissions"
run 0 list "$work/versions.exe"
for line in "  FileVersion       2.5.0.77 (Beta)" "  ProductVersion    2.5" "  FileDescription   Setup für X" \
            "  OriginalFilename  X-Setup.exe" "  Comments          Kommentar"; do
    out | grep -qxF -- "$line" || fail "list does not show '$line': $(out)"
done
python3 - "$work/versions.exe" <<'PY' || fail "the fixed versions are not 2.5.0.77 and 2.5.0.0"
import struct, sys
data = open(sys.argv[1], "rb").read()
at = data.index(struct.pack("<I", 0xFEEF04BD))
fields = struct.unpack_from("<IIIIII", data, at)
sys.exit(0 if fields[2:6] == (2 << 16 | 5, 77, 2 << 16 | 5, 0) else 1)
PY

# An interrupted build leaves nothing in the temporary folder and no
# launcher (host runs only: the signal reaches hzl itself there).
if [ $# -eq 0 ]; then
    mkdir -p "$work/big-set"
    cp "$demo_set"/* "$work/big-set/"
    rm "$work/big-set/QuodraServ.ex_"
    head -c 40000000 /dev/urandom >"$work/big-set/QuodraServ.exe"
    rm -rf "${work:?}/tmp/"*
    TMPDIR=$work/tmp "${hzl[@]}" build --stub "$stub" "$work/big-set" "$work/interrupted.exe" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 50); do
        [ -n "$(ls -A "$work/tmp")" ] && break
        sleep 0.1
    done
    sleep 0.3
    kill -TERM "$pid"
    wait "$pid"
    [ $? -eq 143 ] || fail "the interrupted build did not end by its signal"
    [ -z "$(ls -A "$work/tmp")" ] || fail "an interrupted build left: $(ls -AR "$work/tmp")"
    [ -z "$(find "$work" -maxdepth 1 -name 'interrupted.exe*')" ] || fail "an interrupted build left its output"

    # On a terminal, a row that takes more than a second shows each of its
    # steps with the bytes done; with no terminal (every run above) nothing.
    script -qec "$(printf '%q ' "${hzl[@]}" build --stub "$stub" "$work/big-set" "$work/progress.exe")" /dev/null |
        tr '\r' '\n' >"$work/terminal"
    for step in "packing QuodraServ.exe" "reading QuodraServ.ex_" "expanding and comparing QuodraServ.ex_"; do
        grep -qE "^hzl: row 2 of $rows, $step: [0-9]+ of [0-9]+ bytes +[0-9]+%$" "$work/terminal" ||
            fail "no progress of '$step' on a terminal: $(tail -c 400 "$work/terminal")"
    done
fi

exit $((failures > 0))
