#include "save_resource.h"

#include "platform_exceptions.h"

ResourceBytes FindResourceBytes(const std::string& type, const std::string& name) {
    const HMODULE module = GetModuleHandleA(nullptr);
    const HRSRC found = FindResourceA(module, name.c_str(), type.c_str());
    const HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
    if (loaded == nullptr) throw EResNotFound(name);
    // A view of the bytes where they lie in the loaded image: nothing is
    // copied, and there is nothing to give back afterwards.
    return {LockResource(loaded), SizeofResource(module, found)};
}

void SaveResourceToFile(const ResourceBytes& resource, HANDLE file, const std::string& path) {
    if (file == INVALID_HANDLE_VALUE) throw EFCreateError(path);
    if (resource.size != 0) {
        const auto size = static_cast<DWORD>(resource.size);
        DWORD done = 0;
        if (!WriteFile(file, resource.bytes, size, &done, nullptr) || done != size) throw EWriteError();
    }
}
