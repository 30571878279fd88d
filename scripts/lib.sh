# Shared by the README's commands: the project's root, how this machine runs
# 32-bit programs, and the Windows build whose programs Wine starts here.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# native, emulated (qemu-user through binfmt_misc) or refused. An i386 program
# is emulated when binfmt_misc holds an enabled i386 entry that names qemu;
# otherwise the kernel either runs it itself or refuses it.
i386_execution() {
    local entry
    for entry in /proc/sys/fs/binfmt_misc/*; do
        [ -f "$entry" ] || continue
        if head -n1 "$entry" 2>/dev/null | grep -qx enabled &&
            grep -q '^interpreter .*qemu-i386' "$entry" 2>/dev/null &&
            grep -q '^magic 7f454c46010101' "$entry" 2>/dev/null; then
            echo emulated
            return
        fi
    done
    if i386_probe; then echo native; else echo refused; fi
}

# Executes a minimal i386 Linux program (exit(0) by int 0x80) and reports
# whether the kernel ran it.
i386_probe() {
    local probe status
    probe=$(mktemp)
    printf '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00\x01\x00\x00\x00\x54\x80\x04\x08\x34\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x34\x00\x20\x00\x01\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x80\x04\x08\x00\x80\x04\x08\x5b\x00\x00\x00\x5b\x00\x00\x00\x05\x00\x00\x00\x00\x10\x00\x00\x31\xdb\x31\xc0\x40\xcd\x80' >"$probe"
    chmod +x "$probe"
    "$probe" 2>/dev/null && status=0 || status=1
    rm -f "$probe"
    return $status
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
