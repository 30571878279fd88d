#include "save_resource.h"

#include <windows.h>

#include "handle_guard.h"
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

void SaveResourceToFile(const std::string& type, const std::string& name, const std::string& path) {
    const ResourceBytes resource = FindResourceBytes(type, name);
    // A new file only: the folder is made fresh, so a file found under the
    // name was put there by someone else, and writing it could reach a
    // second name of that file.
    const HandleGuard file(
        CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) throw EFCreateError(path);
    if (resource.size != 0) {
        const auto size = static_cast<DWORD>(resource.size);
        DWORD done = 0;
        if (!WriteFile(file.Get(), resource.bytes, size, &done, nullptr) || done != size) throw EWriteError();
    }
}
