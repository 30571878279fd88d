# Shared by the README's commands: the project's root, and the Windows build
# whose programs Wine can start on this machine.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The shipped launcher is the 32-bit build. Where the kernel cannot execute
# 32-bit code, wine32 cannot start at all; the same sources built for x86_64
# run under wine64 instead.
wine_preset() {
    if /usr/lib/wine/wine --version >/dev/null 2>&1; then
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
