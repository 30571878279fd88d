# Shared by the README's commands: the project's root, how this machine runs
# 32-bit programs, and the Windows build whose programs Wine starts here.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

i386_execution() {
    "$root/scripts/i386-execution"
}

# The Windows build whose tests run here in full: win32 where 32-bit code runs
# natively, win64 where it is emulated (each 32-bit Wine process then costs a
# minute) or refused.
wine_preset() {
    if [ "$(i386_execution)" = native ]; then
        echo win32
    else
        echo win64
    fi
}

# Configures and builds a preset. The Windows presets pack the demo set with
# the host's hzl, so the host preset is built first.
build_preset() {
    local preset=$1
    shift
    local options=(-DWARNINGS_AS_ERRORS=ON)
    if [ "$preset" != host ]; then
        options+=("-DHZL_EXECUTABLE=$root/build/host/tools/hzl/hzl")
    fi
    cmake --preset "$preset" "${options[@]}" "$@" >"$root/build/configure-$preset.log" 2>&1 ||
        { cat "$root/build/configure-$preset.log"; return 1; }
    cmake --build --preset "$preset" -j2
}
