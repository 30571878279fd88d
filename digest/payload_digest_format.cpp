/*
 * Converts between digest rows in memory and the flat bytes of the digest resource. Writer and
 * reader share the header's layout constants and a pair of little-endian helpers, so a layout
 * change must reach both. The reader checks the total size before it touches a row, then each
 * name, and hands over its rows only when all have passed.
 */
#include "payload_digest_format.h"

#include <algorithm>
#include <utility>

namespace {

// Built byte by byte, so neither alignment nor the host's byte order matters: 01 02 00 00 gives
// 513.
std::uint32_t ReadU32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

PayloadDigestRow DigestRowOf(const std::string& name, const void* bytes, std::uint32_t size) {
    return {name, size, Sha256Of(bytes, size)};
}

std::vector<std::uint8_t> WritePayloadDigest(const std::vector<PayloadDigestRow>& rows) {
    std::vector<std::uint8_t> out(std::begin(PayloadDigestSignature), std::end(PayloadDigestSignature));
    AppendU32(out, static_cast<std::uint32_t>(rows.size()));
    for (const PayloadDigestRow& row : rows) {
        // "TEST1" becomes five letters and eleven zeros. A name of 16 characters fills the field
        // and has no zero after it.
        std::string name = row.name.substr(0, PayloadDigestNameSize);
        name.resize(PayloadDigestNameSize, '\0');
        out.insert(out.end(), name.begin(), name.end());
        AppendU32(out, row.size);
        out.insert(out.end(), row.sha256.begin(), row.sha256.end());
    }
    return out;
}

bool ReadPayloadDigest(const std::uint8_t* bytes, std::size_t size, std::vector<PayloadDigestRow>& rows) {
    if (size < PayloadDigestHeaderSize || !std::equal(std::begin(PayloadDigestSignature),
                                                      std::end(PayloadDigestSignature), bytes)) {
        return false;
    }
    const std::uint32_t count = ReadU32(bytes + 4);
    // Dividing the size, rather than multiplying the count, keeps a huge count from overflowing.
    // 112 bytes leave 104 after the header, so the count must be 2; 113 bytes leave a remainder
    // and fail.
    if ((size - PayloadDigestHeaderSize) / PayloadDigestRowSize != count ||
        (size - PayloadDigestHeaderSize) % PayloadDigestRowSize != 0) {
        return false;
    }
    std::vector<PayloadDigestRow> read;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* at = bytes + PayloadDigestHeaderSize + i * PayloadDigestRowSize;
        const std::uint8_t* nameEnd = std::find(at, at + PayloadDigestNameSize, 0);
        // A zero inside a name fails here, since everything after the first zero must be zero too.
        if (nameEnd == at || !std::all_of(nameEnd, at + PayloadDigestNameSize, [](std::uint8_t c) { return c == 0; }) ||
            !std::all_of(at, nameEnd, [](std::uint8_t c) { return c > 0x20 && c < 0x7F; })) {
            return false;
        }
        PayloadDigestRow row{std::string(at, nameEnd), ReadU32(at + PayloadDigestSizeOffset), {}};
        std::copy(at + PayloadDigestShaOffset, at + PayloadDigestRowSize, row.sha256.begin());
        read.push_back(row);
    }
    rows = std::move(read);
    return true;
}

bool SameResourceName(const std::string& a, const std::string& b) {
    // The sizes go first because this form of std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Upper(x) == Upper(y); });
}
