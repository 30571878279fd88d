# Shared by the README's commands: the project's root, how this machine runs
# 32-bit programs, and how a preset is built.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# native, emulated or refused: see scripts/i386-execution.
i386_execution() {
    "$root/scripts/i386-execution"
}

# Configures and builds a preset. The Windows presets pack the demo set with
# the host's hzl, so the host preset is built first.
build_preset() {
    local preset=$1
    shift
    local options=(-DWARNINGS_AS_ERRORS=ON)
    case $preset in
    win*) options+=("-DHZL_EXECUTABLE=$root/build/host/tools/hzl/hzl") ;;
    esac
    cmake --preset "$preset" "${options[@]}" "$@" >"$root/build/configure-$preset.log" 2>&1 ||
        { cat "$root/build/configure-$preset.log"; return 1; }
    cmake --build --preset "$preset" -j2
}
