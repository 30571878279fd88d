// Reads an input as hzl list and unpack read a launcher: the headers and
// checksum, the resource tree, every resource's bytes, the version strings
// and the payload digest, the signature's image digest, then writes its
// resources back the way hzl build does. Every failure must be an
// EImageError; anything else (a crash, a read outside the input, an
// exception of another kind) is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "authenticode.h"
#include "image_errors.h"
#include "payload_digest_format.h"
#include "pe_layout.h"
#include "resource_section_rewrite.h"
#include "resource_tree.h"
#include "version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    try {
        const PeLayout layout = ReadPeLayout(file);
        PeChecksum(file, layout);
        std::vector<Resource> resources;
        for (const FoundResource& found : ReadResources(file, layout)) {
            resources.push_back({found.type, found.name, found.language, found.codePage, ResourceBytes(file, found)});
            const std::vector<std::uint8_t>& bytes = resources.back().bytes;
            if (found.type == ResourceId::Number(ResourceTypeVersion)) {
                const VersionBlock info = ReadVersionInfo(bytes);
                VersionStrings(info);
                WriteVersionInfo(info);
            } else if (found.name == ResourceId::Name(PayloadDigestName)) {
                std::vector<PayloadDigestRow> rows;
                if (ReadPayloadDigest(bytes.data(), bytes.size(), rows)) {
                    WritePayloadDigest(rows);
                }
            }
        }
        const DataDirectoryEntry certificates = ReadDataDirectory(file, layout, CertificateDirectory);
        if (certificates.address != 0) {
            ReadSignedImageDigest(file, layout);
            ImageSha256(file, layout);
        }
        ReplaceResourceSection(file, resources);
    } catch (const EImageError&) {
    }
    return 0;
}
