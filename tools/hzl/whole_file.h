#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file at path; raises EHzlError ("cannot read ...") otherwise.
std::vector<std::uint8_t> ReadWholeFile(const std::string& path);

// Writes bytes to path through a temporary file beside it that is renamed
// into place when complete (StagedOutput), so a failure leaves no partial
// file and an older file stays as it was. With KeepPermissions::Yes a file
// that replaces an older one gets its permissions. Raises EHzlError or
// EStagedOutputError.
enum class KeepPermissions { No, Yes };
void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                    KeepPermissions keep = KeepPermissions::No);
