// Reads an input as hzl list and unpack read a launcher: the headers, the
// resource tree, every resource's bytes and the version strings, then
// writes its resources back the way hzl build does. Every failure must be
// an EImageError; anything else (a crash, a read outside the input, an
// exception of another kind) is a finding.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image_errors.h"
#include "pe_layout.h"
#include "resource_section_rewrite.h"
#include "resource_tree.h"
#include "version_info.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> file(data, data + size);
    try {
        const PeLayout layout = ReadPeLayout(file);
        std::vector<Resource> resources;
        for (const FoundResource& found : ReadResources(file, layout)) {
            resources.push_back({found.type, found.name, found.language, found.codePage, ResourceBytes(file, found)});
            if (found.type == ResourceId::Number(ResourceTypeVersion)) {
                const VersionBlock info = ReadVersionInfo(resources.back().bytes);
                VersionStrings(info);
                WriteVersionInfo(info);
            }
        }
        ReplaceResourceSection(file, resources);
    } catch (const EImageError&) {
    }
    return 0;
}
