/*
 * Expands a payload resource into memory and, as a separate step, writes such bytes to a new work
 * file.
 */
#include "setup_expansion.h"

#include "expand_errors.h"
#include "expand_file.h"
#include "work_folder.h"

std::vector<std::uint8_t> ExpandedBytes(const ResourceBytes& packed, const std::string& name) {
    return ExpandBytes(static_cast<const std::uint8_t*>(packed.bytes), packed.size, name);
}

void SaveSetupProgram(const std::vector<std::uint8_t>& program, const std::string& name) {
    // The handle stays in the working folder's list: CheckWorkFile takes it from there later, or
    // DiscardWorkFile after a failed write.
    const HANDLE file = CreateWorkFile(name);
    if (file == INVALID_HANDLE_VALUE) throw OutputNotOpened(WorkFilePath(name));
    const auto size = static_cast<DWORD>(program.size());
    DWORD done = 0;
    if (!WriteFile(file, program.data(), size, &done, nullptr) || done != size) {
        DiscardWorkFile(name);
        throw ErrorWritingTo(WorkFilePath(name));
    }
}
