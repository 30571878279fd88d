#!/usr/bin/env bash
# Builds the payload of installation set folders the way INSTALL_SET_DIR does:
#   install_set_test.sh HZL PROBE_SOURCE SCRATCH PAYLOAD_TABLE
# A compressed row is taken as it is when the folder holds it, otherwise packed
# from its plain file; a missing file fails the configuration, naming it. The
# build expands every compressed row and prints a line for each row; a file
# that does not expand, or a packed one that does not expand to its source,
# stops it.
set -uo pipefail
hzl=$1
probe_source=$2
scratch=$3
table=$4
rm -rf "$scratch"
mkdir -p "$scratch"
source "$(dirname "$0")/../shell_checks.sh"

# The payload rows in table order: the resource, the name in the set, and for
# a compressed row the plain file it may be given as.
mapfile -t rows < <(sed -n 's/^row=//p' "$table")
[ "${#rows[@]}" -gt 0 ] || { echo "no payload rows in $table" >&2; exit 1; }

# given_file NAME FILE: a file of the set as the packager gives it; for a
# compressed row, a file packed by hzl.
given_file() {
    local name=$1 file=$2
    case $name in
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
            # Long enough for matches and literals, and different in each file.
            { echo "$plain"; seq 1 3000; head -c 4000 /dev/urandom; } >"$folder/$plain"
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

# check_payload LABEL FOLDER LIST: each row's payload file is the folder's own
# when the folder holds the row under its name, and otherwise a packed file
# that expands to the folder's plain file.
check_payload() {
    local label=$1 folder=$2 list=$3 index=0 row name plain file
    local -a files
    mapfile -t files <"$list"
    [ "${#files[@]}" -eq "${#rows[@]}" ] || fail "$label: ${#files[@]} payload files, not ${#rows[@]}"
    for row in "${rows[@]}"; do
        IFS='|' read -r _ name plain <<<"$row"
        file=${files[index]:-}
        index=$((index + 1))
        if [ -e "$folder/$name" ]; then
            [ "$file" = "$folder/$name" ] || fail "$label: $name is '$file', not the folder's own"
            continue
        fi
        case $file in
            "$folder"/*) fail "$label: $name is taken from the folder as '$file'"; continue ;;
        esac
        [ "$(head -c 4 "$file" 2>/dev/null)" = '!HZL' ] || fail "$label: $name ('$file') is not a packed file"
        "$hzl" expand "$file" "$scratch/expanded" >/dev/null 2>&1 &&
            cmp -s "$scratch/expanded" "$folder/$plain" ||
            fail "$label: $name does not expand to $plain"
        rm -f "$scratch/expanded"
    done
}

# check_lines LABEL LIST LOG: the build printed one line for each payload file
# listed in LIST, with its size and, for a compressed row, the size it
# expands to and the ratio.
check_lines() {
    local label=$1 list=$2 log=$3 index=0 row name plain file size expanded tenths line
    local -a files
    mapfile -t files <"$list"
    for row in "${rows[@]}"; do
        IFS='|' read -r _ name plain <<<"$row"
        file=${files[index]}
        index=$((index + 1))
        size=$(stat -c %s "$file")
        line="payload: $name: $size bytes"
        if [ -n "$plain" ]; then
            "$hzl" expand "$file" "$scratch/expanded" >/dev/null 2>&1 || fail "$label: $name does not expand"
            expanded=$(stat -c %s "$scratch/expanded")
            rm -f "$scratch/expanded"
            tenths=$(((size * 1000 + expanded / 2) / expanded))
            line+=", expands to $expanded bytes, $((tenths / 10)).$((tenths % 10))%"
        fi
        [ "$(grep -cxF -- "$line" "$log")" -eq 1 ] || fail "$label: the build did not print '$line' once"
    done
}

# A stand-in for hzl whose packing adds a line end to what it packs: the
# packed file expands, but not to its source.
altering_hzl=$scratch/altering-hzl
{
    echo '#!/usr/bin/env bash'
    echo 'if [ "$1" = pack ]; then'
    echo "    { cat \"\$2\"; echo; } >\"\$3.plain\" && exec \"$hzl\" pack \"\$3.plain\" \"\$3\""
    echo 'fi'
    echo "exec \"$hzl\" \"\$@\""
} >"$altering_hzl"
chmod +x "$altering_hzl"

# The rows that cases are about: the first and the third, both compressed, a
# plain one, and the setup program's.
IFS='|' read -r _ first first_plain <<<"${rows[0]}"
IFS='|' read -r _ third _ <<<"${rows[2]}"
IFS='|' read -r _ text _ <<<"${rows[4]}"
setup=$(sed -n 's/^compressed_setup_program=//p' "$table")
setup_plain=$(sed -n 's/^setup_program=//p' "$table")

# label | what the folder holds | packer (hzl or altering) | expected: builds,
# fails configuring or stops the build, with these words in the error
cases=(
    "compressed|compressed|hzl|builds"
    "plain|plain|hzl|builds"
    "both|compressed plain|hzl|builds"
    "no $text|compressed -$text|hzl|fails $text"
    "no $setup|plain -$setup_plain|hzl|fails $setup $setup_plain"
    "$setup cut short|compressed cut:$setup|hzl|stops $setup UNEXPECTED END OF"
    "wrong signature|compressed sig:$third|hzl|stops $third NOT A COMPRESSED FILE"
    "packed file not its source|plain|altering|stops $first $first_plain source"
)
number=0
for row in "${cases[@]}"; do
    IFS='|' read -r label kinds packer expected <<<"$row"
    number=$((number + 1))
    # Spaces in the paths catch a name passed on unquoted.
    folder="$scratch/set $number"
    build="$scratch/build $number"
    make_set "$folder" "$kinds"
    program=$hzl
    [ "$packer" = altering ] && program=$altering_hzl
    cmake -S "$probe_source" -B "$build" -G Ninja -DINSTALL_SET_DIR="$folder" -DHZL_EXECUTABLE="$program" \
        >"$scratch/configure-$number.log" 2>&1
    status=$?
    case $expected in
        builds)
            if [ "$status" -ne 0 ]; then
                fail "$label: configuring failed: $(cat "$scratch/configure-$number.log")"
                continue
            fi
            cmake --build "$build" >"$scratch/build-$number.log" 2>&1 ||
                { fail "$label: the build failed: $(cat "$scratch/build-$number.log")"; continue; }
            check_payload "$label" "$folder" "$build/payload-files.txt"
            check_lines "$label" "$build/payload-files.txt" "$scratch/build-$number.log"
            ;;
        fails*)
            [ "$status" -ne 0 ] || fail "$label: configuring succeeded"
            for word in ${expected#fails }; do
                grep -qF -- "$word" "$scratch/configure-$number.log" ||
                    fail "$label: the error does not name $word: $(cat "$scratch/configure-$number.log")"
            done
            ;;
        stops*)
            if [ "$status" -ne 0 ]; then
                fail "$label: configuring failed: $(cat "$scratch/configure-$number.log")"
                continue
            fi
            if cmake --build "$build" >"$scratch/build-$number.log" 2>&1; then
                fail "$label: the build succeeded"
                continue
            fi
            # The words are looked for in CMake's error, joined into one line
            # as CMake wraps long messages.
            error=$(sed -n '/CMake Error/,$p' "$scratch/build-$number.log" | tr -s ' \n' ' ')
            for word in ${expected#stops }; do
                grep -qF -- "$word" <<<"$error" ||
                    fail "$label: the build's error does not name $word: $(cat "$scratch/build-$number.log")"
            done
            ;;
    esac
done

# The choice follows the folder as it is when the build runs: a compressed file
# added after configuring replaces the packed one.
folder="$scratch/set later"
build="$scratch/build later"
make_set "$folder" plain
cmake -S "$probe_source" -B "$build" -G Ninja -DINSTALL_SET_DIR="$folder" -DHZL_EXECUTABLE="$hzl" \
    >"$scratch/configure-later.log" 2>&1 &&
    cmake --build "$build" >"$scratch/build-later.log" 2>&1 &&
    given_file "$setup" "$folder/$setup" &&
    cmake --build "$build" >>"$scratch/build-later.log" 2>&1 ||
    fail "a folder changed after configuring: $(cat "$scratch/configure-later.log" "$scratch/build-later.log")"
check_payload "$setup added after configuring" "$folder" "$build/payload-files.txt"

[ "$failures" -eq 0 ] || exit 1
