#pragma once

#include <cstddef>
#include <string>

// A resource's bytes where they lie in the loaded program image.
struct ResourceBytes {
    const void* bytes;
    std::size_t size;
};

// The resource of the given type and name of the program's own module, or
// EResNotFound when there is none or it cannot be loaded.
ResourceBytes FindResourceBytes(const std::string& type, const std::string& name);

// Writes the whole resource of the given type and name into a new file at
// path, in one write straight from the image. Raises EResNotFound (no such
// resource; no file is touched), EFCreateError (the file cannot be created,
// or a file of that name exists already) or EWriteError (the write fell
// short; the file keeps what was written).
void SaveResourceToFile(const std::string& type, const std::string& name, const std::string& path);
