#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Little-endian fields of a byte buffer read through bounds checks: a field
// that does not lie wholly inside the buffer raises EImageError naming what
// was being read. Nothing read from a file is trusted as an offset or a
// count before it has been checked here.
class BoundedBytes {
public:
    explicit BoundedBytes(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    const std::uint8_t* Data() const { return bytes_.data(); }

    // Raises EImageError("<what> lies outside the file") unless the size
    // bytes at offset lie inside the buffer.
    void Require(std::uint64_t offset, std::uint64_t size, const char* what) const;

    std::uint16_t U16(std::uint64_t offset, const char* what) const;
    std::uint32_t U32(std::uint64_t offset, const char* what) const;

private:
    const std::vector<std::uint8_t>& bytes_;
};

// Writes value little-endian at offset; the caller has sized the buffer.
void PutU16(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint16_t value);
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value);
// Appends value little-endian.
void AppendU16(std::vector<std::uint8_t>& bytes, std::uint16_t value);
void AppendU32(std::vector<std::uint8_t>& bytes, std::uint32_t value);
// Appends zeros up to the next multiple of alignment.
void PadTo(std::vector<std::uint8_t>& bytes, std::size_t alignment);

// value rounded up to a multiple of alignment (a power of two, not 0).
constexpr std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}
