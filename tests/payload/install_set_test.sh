#!/usr/bin/env bash
# Writes launchers from installation set folders with hzl build, as the
# build does with INSTALL_SET_DIR:
#   install_set_test.sh HZL STUB SCRATCH PAYLOAD_TABLE
# A compressed row is taken as it is when the folder holds it, otherwise packed
# from its plain file; a missing file fails, naming it. Every compressed row is
# expanded and a line printed for each row; a file that does not expand, or a
# packed one that does not expand to its source, stops it with no launcher.
set -uo pipefail
hzl=$1
stub=$2
scratch=$3
table=$4
rm -rf "$scratch"
mkdir -p "$scratch"
source "$(dirname "$0")/../shell_checks.sh"
source "$(dirname "$0")/../../scripts/payload_table.sh"

# The payload rows in table order: the resource, the name in the set, and for
# a compressed row the plain file it may be given as.
mapfile -t rows < <(payload_rows "$table")
[ "${#rows[@]}" -gt 0 ] || { echo "no payload rows in $table" >&2; exit 1; }

# given_file NAME FILE: a file of the set as the packager gives it; for a
# compressed row, a file packed by hzl.
given_file() {
    local name=$1 file=$2
    case $name in
        "$setup")
            # The setup program must be a Windows program.
            { cat "$stub"; echo "$name as the set holds it"; } >"$scratch/given"
            "$hzl" pack "$scratch/given" "$file" || fail "packing $name failed"
            ;;
        *_)
            { echo "$name as the set holds it"; seq 1 200; } >"$scratch/given"
            "$hzl" pack "$scratch/given" "$file" || fail "packing $name failed"
            ;;
        *) echo "$name as the set holds it" >"$file" ;;
    esac
}

# make_set FOLDER KINDS: fills FOLDER with "compressed" (every row under its
# name in the set), "plain" (the plain files instead, where a row has one), or
# both. Then it removes the files named by "-NAME" words, cuts those named by
# "cut:NAME" words to half their size and gives those named by "sig:NAME"
# another signature.
make_set() {
    local folder=$1 kinds=$2 row name plain word file
    mkdir -p "$folder"
    for row in "${rows[@]}"; do
        IFS='|' read -r _ name plain <<<"$row"
        if [[ " $kinds " == *" compressed "* ]] || [ -z "$plain" ]; then
            given_file "$name" "$folder/$name"
        fi
        if [[ " $kinds " == *" plain "* ]] && [ -n "$plain" ]; then
            # Long enough for matches and literals, and different in each
            # file; the setup program a Windows program.
            if [ "$plain" = "$setup_plain" ]; then
                { cat "$stub"; head -c 4000 /dev/urandom; } >"$folder/$plain"
            else
                { echo "$plain"; seq 1 3000; head -c 4000 /dev/urandom; } >"$folder/$plain"
            fi
        fi
    done
    for word in $kinds; do
        file=$folder/${word#*:}
        case $word in
            -*) rm "$folder/${word#-}" ;;
            cut:*) truncate -s $(($(stat -c %s "$file") / 2)) "$file" ;;
            sig:*) printf '!hzl' | dd of="$file" conv=notrunc status=none ;;
        esac
    done
    return 0
}

# check_payload LABEL FOLDER UNPACKED: each row of the launcher is the
# folder's own file when the folder holds the row under its name, and
# otherwise a packed file that expands to the folder's plain file.
check_payload() {
    local label=$1 folder=$2 unpacked=$3 row name plain
    for row in "${rows[@]}"; do
        IFS='|' read -r _ name plain <<<"$row"
        if [ -e "$folder/$name" ]; then
            cmp -s "$unpacked/$name" "$folder/$name" || fail "$label: $name is not the folder's own"
            continue
        fi
        [ "$(head -c 4 "$unpacked/$name" 2>/dev/null)" = '!HZL' ] || fail "$label: $name is not a packed file"
        cmp -s "$unpacked/$plain" "$folder/$plain" || fail "$label: $name does not expand to $plain"
    done
}

# check_lines LABEL UNPACKED LOG: hzl build printed one line for each payload
# file, with its size and, for a compressed row, the size it expands to and
# the ratio.
check_lines() {
    local label=$1 unpacked=$2 log=$3 row name plain size expanded tenths line
    for row in "${rows[@]}"; do
        IFS='|' read -r _ name plain <<<"$row"
        size=$(stat -c %s "$unpacked/$name")
        line="payload: $name: $size bytes"
        if [ -n "$plain" ]; then
            expanded=$(stat -c %s "$unpacked/$plain")
            tenths=$(((size * 1000 + expanded / 2) / expanded))
            line+=", expands to $expanded bytes, $((tenths / 10)).$((tenths % 10))%"
        fi
        [ "$(grep -cxF -- "$line" "$log")" -eq 1 ] || fail "$label: hzl build did not print '$line' once"
    done
}

# The rows that cases are about: the third, a compressed one, a
# plain one, and the setup program's.
IFS='|' read -r _ third _ <<<"${rows[2]}"
IFS='|' read -r _ text _ <<<"${rows[4]}"
setup=$(sed -n 's/^compressed_setup_program=//p' "$table")
setup_plain=$(sed -n 's/^setup_program=//p' "$table")

# label | what the folder holds | expected: builds, or fails with these words
# in the error
cases=(
    "compressed|compressed|builds"
    "plain|plain|builds"
    "both|compressed plain|fails holds both"
    "no $text|compressed -$text|fails $text"
    "no $setup|plain -$setup_plain|fails $setup $setup_plain"
    "$setup cut short|compressed cut:$setup|fails $setup UNEXPECTED END OF"
    "wrong signature|compressed sig:$third|fails $third NOT A COMPRESSED FILE"
)
number=0
for row in "${cases[@]}"; do
    IFS='|' read -r label kinds expected <<<"$row"
    number=$((number + 1))
    # Spaces in the paths catch a name passed on unquoted.
    folder="$scratch/set $number"
    launcher="$scratch/launcher $number.exe"
    make_set "$folder" "$kinds"
    "$hzl" build --stub "$stub" "$folder" "$launcher" >"$scratch/build-$number.log" 2>"$scratch/error-$number.log"
    status=$?
    case $expected in
        builds)
            if [ "$status" -ne 0 ]; then
                fail "$label: hzl build failed: $(cat "$scratch/error-$number.log")"
                continue
            fi
            unpacked="$scratch/unpacked $number"
            "$hzl" unpack --expand "$launcher" "$unpacked" || { fail "$label: the launcher does not unpack"; continue; }
            check_payload "$label" "$folder" "$unpacked"
            check_lines "$label" "$unpacked" "$scratch/build-$number.log"
            ;;
        fails*)
            [ "$status" -eq 1 ] || fail "$label: hzl build exited $status, not 1"
            [ ! -e "$launcher" ] || fail "$label: a launcher was written"
            for word in ${expected#fails }; do
                grep -qF -- "$word" "$scratch/error-$number.log" ||
                    fail "$label: the error does not name $word: $(cat "$scratch/error-$number.log")"
            done
            ;;
    esac
    leftovers=$(find "$scratch" -maxdepth 1 -name "launcher $number.exe?*")
    [ -z "$leftovers" ] || fail "$label: left behind: $leftovers"
done

[ "$failures" -eq 0 ] || exit 1
