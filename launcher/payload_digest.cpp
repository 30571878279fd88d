#include "payload_digest.h"

#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>

#include "launcher_errors.h"
#include "launcher_rows.h"
#include "payload_digest_format.h"
#include "save_resource.h"

namespace {

// The digest resource's bytes, or none when the program has no such
// resource: the platform's lookup raises EResNotFound for that, which would
// name the digest as if it were a row.
bool FindDigest(ResourceBytes& found) {
    const HMODULE module = GetModuleHandleA(nullptr);
    if (FindResourceA(module, PayloadDigestName, PayloadResourceType) == nullptr) return false;
    found = FindResourceBytes(PayloadResourceType, PayloadDigestName);
    return true;
}

}  // namespace

void CheckPayloadDigest() {
    std::vector<ResourceBytes> rows;
    for (const auto& row : LauncherRows) rows.push_back(FindResourceBytes(PayloadResourceType, row.resourceName));

    ResourceBytes digest{};
    std::vector<PayloadDigestRow> expected;
    if (!FindDigest(digest) ||
        !ReadPayloadDigest(static_cast<const std::uint8_t*>(digest.bytes), digest.size, expected) ||
        expected.size() != LauncherRows.size()) {
        throw PayloadDigestUnusable();
    }
    for (std::size_t i = 0; i < LauncherRows.size(); ++i) {
        if (!SameResourceName(expected[i].name, LauncherRows[i].resourceName)) throw PayloadDigestUnusable();
        if (rows[i].size != expected[i].size ||
            Sha256Of(rows[i].bytes, rows[i].size) != expected[i].sha256) {
            throw PayloadDamaged(LauncherRows[i].fileName);
        }
    }
}
