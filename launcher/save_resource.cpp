#include "save_resource.h"

#include <windows.h>

#include "handle_guard.h"
#include "held_file.h"
#include "platform_exceptions.h"

bool SaveResourceToFile(const std::string& type, const std::string& name, const std::string& path,
                        WrittenFile* written) {
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, name.c_str(), type.c_str());
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded == nullptr) throw EResNotFound(name);
    const DWORD size = SizeofResource(module, found);
    // A view of the bytes where they lie in the loaded image: nothing is
    // copied, and there is nothing to give back afterwards.
    const void* bytes = LockResource(loaded);

    const HandleGuard file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) throw EFCreateError(path);
    if (size != 0) {
        DWORD done = 0;
        if (!WriteFile(file.Get(), bytes, size, &done, nullptr) || done != size) throw EWriteError();
    }
    if (written != nullptr) {
        if (!IdentityOf(file.Get(), written->identity)) throw EFCreateError(path);
        written->size = size;
        written->crc32 = Crc32Update(Crc32Start, static_cast<const std::uint8_t*>(bytes), size);
    }
    return true;
}
