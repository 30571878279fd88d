/*
 * Opens a written file and then checks it through that same handle, so that what was checked is
 * what stays held. The identity is compared first, which spares reading another file's bytes; size
 * and CRC-32 then cover the whole content.
 */
#include "held_file.h"

#include <cstdint>
#include <vector>

#include "launcher_errors.h"

namespace {

// Whether the file open as held has the identity and the bytes written.
bool IsAsWritten(HANDLE held, const WrittenFile& written) {
    FileIdentity identity;
    if (!IdentityOf(held, identity) || identity.volume != written.identity.volume ||
        identity.index != written.identity.index)
        return false;

    std::vector<std::uint8_t> block(64 * 1024);
    std::uint32_t crc = Crc32Start;
    std::int64_t size = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(held, block.data(), static_cast<DWORD>(block.size()), &got, nullptr)) return false;
        // A successful read of 0 bytes is the end of the file; the handle's position stays there
        // for the caller.
        if (got == 0) break;
        crc = Crc32Update(crc, block.data(), got);
        size += got;
    }
    return size == written.size && crc == written.crc32;
}

}  // namespace

bool IdentityOf(HANDLE file, FileIdentity& identity) {
    return FileIdentityOf(reinterpret_cast<FileHandle>(file), identity);
}

HANDLE HoldWrittenFile(const std::string& path, const WrittenFile& written) {
    const HANDLE held =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (held == INVALID_HANDLE_VALUE) throw FileChanged(path);
    if (!IsAsWritten(held, written)) {
        // The caller never receives this handle, so it is closed before the throw.
        CloseHandle(held);
        throw FileChanged(path);
    }
    return held;
}
