#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sha256.h"

// The payload digest, a "FILE" resource that hzl build writes beside the
// payload rows; the launcher checks every row against it before it writes
// anything. Little-endian; nothing follows the last row:
//
//   offset  size  field
//        0     4  "HZLD"
//        4     4  number of rows
//        8    52  per row, in the payload table's order:
//                   +0   16  name as stored (ASCII capitals), zero-padded
//                   +16   4  resource size in bytes
//                   +20  32  SHA-256 of the resource's bytes
constexpr char PayloadDigestName[] = "DIGEST";
constexpr std::uint8_t PayloadDigestSignature[4] = {'H', 'Z', 'L', 'D'};
constexpr std::size_t PayloadDigestHeaderSize = 8;
constexpr std::size_t PayloadDigestNameSize = 16;
constexpr std::size_t PayloadDigestSizeOffset = 16;
constexpr std::size_t PayloadDigestShaOffset = 20;
constexpr std::size_t PayloadDigestRowSize = 52;
static_assert(PayloadDigestShaOffset + sizeof(Sha256Digest) == PayloadDigestRowSize);

struct PayloadDigestRow {
    std::string name;  // as stored, e.g. "TEST1"
    std::uint32_t size;
    Sha256Digest sha256;
};

// The digest's row for a resource of the given stored name and bytes.
PayloadDigestRow DigestRowOf(const std::string& name, const void* bytes, std::uint32_t size);

// The resource's bytes. The names must be ASCII and at most
// PayloadDigestNameSize characters (the payload table's are).
std::vector<std::uint8_t> WritePayloadDigest(const std::vector<PayloadDigestRow>& rows);

// Reads a digest resource into rows. Returns false, with rows untouched,
// when the bytes are not exactly such a resource: another signature, a size
// that is not the header and the count's rows, a name that is empty, holds
// anything but visible ASCII or is not zero-padded. Never reads outside the
// bytes.
bool ReadPayloadDigest(const std::uint8_t* bytes, std::size_t size, std::vector<PayloadDigestRow>& rows);

// Whether two stored names are the same, ignoring the case of ASCII letters,
// as the resource lookup does.
bool SameResourceName(const std::string& a, const std::string& b);
