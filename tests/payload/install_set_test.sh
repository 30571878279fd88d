#!/usr/bin/env bash
# Builds the payload of installation set folders the way INSTALL_SET_DIR does:
#   install_set_test.sh HZL PROBE_SOURCE SCRATCH
# A compressed row is taken as it is when the folder holds it, otherwise packed
# from its plain file; a missing file fails the configuration, naming it.
set -uo pipefail
hzl=$1
probe_source=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
source "$(dirname "$0")/../shell_checks.sh"

# The payload rows in table order: the name in the set, and for a compressed
# row the plain file it may be given as.
rows=(
    "QuodraServMan.ex_|QuodraServMan.exe"
    "QuodraServ.ex_|QuodraServ.exe"
    "QuodraServMan.ch_|QuodraServMan.chm"
    "Liesmich.txt|"
    "Vertrag.txt|"
    "Setup.ex_|Setup.exe"
    "Setup.lst|"
)

# make_set FOLDER KINDS: fills FOLDER with "compressed" (every row under its
# name in the set), "plain" (the plain files instead, where a row has one), or
# both, then removes the files named by "-NAME" words.
make_set() {
    local folder=$1 kinds=$2 row name plain word
    mkdir -p "$folder"
    for row in "${rows[@]}"; do
        IFS='|' read -r name plain <<<"$row"
        if [[ " $kinds " == *" compressed "* ]] || [ -z "$plain" ]; then
            echo "$name as the set holds it" >"$folder/$name"
        fi
        if [[ " $kinds " == *" plain "* ]] && [ -n "$plain" ]; then
            # Long enough for matches and literals, and different in each file.
            { echo "$plain"; seq 1 3000; head -c 4000 /dev/urandom; } >"$folder/$plain"
        fi
    done
    for word in $kinds; do
        [ "${word#-}" != "$word" ] && rm "$folder/${word#-}"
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
        IFS='|' read -r name plain <<<"$row"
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

# label | what the folder holds | expected: builds, or fails naming these files
cases=(
    "compressed|compressed|builds"
    "plain|plain|builds"
    "both|compressed plain|builds"
    "no Vertrag.txt|compressed -Vertrag.txt|fails Vertrag.txt"
    "no Setup.ex_|plain -Setup.exe|fails Setup.ex_ Setup.exe"
)
number=0
for row in "${cases[@]}"; do
    IFS='|' read -r label kinds expected <<<"$row"
    number=$((number + 1))
    # Spaces in the paths catch a name passed on unquoted.
    folder="$scratch/set $number"
    build="$scratch/build $number"
    make_set "$folder" "$kinds"
    cmake -S "$probe_source" -B "$build" -G Ninja -DINSTALL_SET_DIR="$folder" -DHZL_EXECUTABLE="$hzl" \
        >"$scratch/configure-$number.log" 2>&1
    status=$?
    if [ "$expected" = builds ]; then
        if [ "$status" -ne 0 ]; then
            fail "$label: configuring failed: $(cat "$scratch/configure-$number.log")"
            continue
        fi
        cmake --build "$build" >"$scratch/build-$number.log" 2>&1 ||
            { fail "$label: the build failed: $(cat "$scratch/build-$number.log")"; continue; }
        check_payload "$label" "$folder" "$build/payload-files.txt"
    else
        [ "$status" -ne 0 ] || fail "$label: configuring succeeded"
        for name in ${expected#fails }; do
            grep -qF -- "$name" "$scratch/configure-$number.log" ||
                fail "$label: the error does not name $name: $(cat "$scratch/configure-$number.log")"
        done
    fi
done

# The choice follows the folder as it is when the build runs: a compressed file
# added after configuring replaces the packed one.
folder="$scratch/set later"
build="$scratch/build later"
make_set "$folder" plain
cmake -S "$probe_source" -B "$build" -G Ninja -DINSTALL_SET_DIR="$folder" -DHZL_EXECUTABLE="$hzl" \
    >"$scratch/configure-later.log" 2>&1 &&
    cmake --build "$build" >"$scratch/build-later.log" 2>&1 &&
    echo "Setup.ex_ as the set holds it" >"$folder/Setup.ex_" &&
    cmake --build "$build" >>"$scratch/build-later.log" 2>&1 ||
    fail "a folder changed after configuring: $(cat "$scratch/configure-later.log" "$scratch/build-later.log")"
check_payload "Setup.ex_ added after configuring" "$folder" "$build/payload-files.txt"

[ "$failures" -eq 0 ] || exit 1
