#pragma once

#include <string>

#include "file_layer.h"

// Writes the whole resource of the given type and name of the program's own
// module into the file, replacing what the file held. Returns true, or raises
// EResNotFound (no such resource; the file is not touched), EFCreateError
// (the file cannot be created; an existing one keeps its content) or
// EWriteError (the write fell short; the file keeps what was written).
// When written is given, it tells which file was written and what it holds.
bool SaveResourceToFile(const std::string& type, const std::string& name, const std::string& path,
                        WrittenFile* written = nullptr);
