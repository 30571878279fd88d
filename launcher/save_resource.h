#pragma once

#include <cstddef>
#include <string>

#include <windows.h>

// A resource's bytes where they lie in the loaded program image.
struct ResourceBytes {
    const void* bytes;
    std::size_t size;
};

// The resource of the given type and name of the program's own module, or
// EResNotFound when there is none or it cannot be loaded.
ResourceBytes FindResourceBytes(const std::string& type, const std::string& name);

// Writes the whole resource, in one write straight from the image, into the
// new file open as `file` (the handle that created it). Raises EFCreateError
// naming `path` when `file` is INVALID_HANDLE_VALUE (it could not be
// created), EWriteError when the write fell short (the file keeps what was
// written).
void SaveResourceToFile(const ResourceBytes& resource, HANDLE file, const std::string& path);
