#include "icon_resources.h"

#include <algorithm>
#include <set>

#include "bounded_bytes.h"
#include "image_errors.h"

namespace {

bool IsGroup(const Resource& resource, const ResourceId& name) {
    return resource.type == ResourceId::Number(ResourceTypeIconGroup) && resource.name == name;
}

// The icon numbers that a group lists.
std::set<std::uint16_t> ListedIcons(const std::vector<std::uint8_t>& group) {
    const BoundedBytes bytes(group);
    std::set<std::uint16_t> numbers;
    const std::uint16_t count = bytes.U16(4, "the icon group");
    for (std::uint32_t i = 0; i < count; ++i) {
        numbers.insert(bytes.U16(IconDirectorySize + i * IconGroupEntrySize + 12, "the icon group"));
    }
    return numbers;
}

}  // namespace

void ReplaceIconGroup(std::vector<Resource>& resources, const ResourceId& groupName,
                      const std::vector<std::uint8_t>& iconFile) {
    const BoundedBytes icon(iconFile);
    if (icon.U16(0, "the icon header") != 0 || icon.U16(2, "the icon header") != 1) {
        throw NotAnIconFile();
    }
    const std::uint16_t count = icon.U16(4, "the icon header");
    if (count == 0) {
        throw IconFileHoldsNoImage();
    }
    const auto group = std::find_if(resources.begin(), resources.end(),
                                    [&](const Resource& r) { return IsGroup(r, groupName); });
    if (group == resources.end()) {
        throw NoIconGroup(groupName.Text());
    }
    const std::uint16_t language = group->language;
    const std::set<std::uint16_t> old = ListedIcons(group->bytes);
    resources.erase(std::remove_if(resources.begin(), resources.end(),
                                   [&](const Resource& r) {
                                       return IsGroup(r, groupName) ||
                                              (r.type == ResourceId::Number(ResourceTypeIcon) && !r.name.named &&
                                               old.count(r.name.number) != 0);
                                   }),
                    resources.end());
    std::set<std::uint16_t> used;
    for (const Resource& r : resources) {
        if (r.type == ResourceId::Number(ResourceTypeIcon) && !r.name.named) {
            used.insert(r.name.number);
        }
    }

    Resource newGroup{ResourceId::Number(ResourceTypeIconGroup), groupName, language, 0, {}};
    newGroup.bytes.assign(iconFile.begin(), iconFile.begin() + IconDirectorySize);
    std::uint16_t number = 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t entry = IconDirectorySize + i * IconFileEntrySize;
        icon.Require(entry, IconFileEntrySize, "an icon entry");
        const std::uint32_t size = icon.U32(entry + 8, "an icon entry");
        const std::uint32_t offset = icon.U32(entry + 12, "an icon entry");
        icon.Require(offset, size, "an icon image");
        while (used.count(number) != 0) {
            ++number;
        }
        used.insert(number);
        const auto image = iconFile.begin() + offset;
        resources.push_back({ResourceId::Number(ResourceTypeIcon), ResourceId::Number(number), language, 0,
                             std::vector<std::uint8_t>(image, image + size)});
        newGroup.bytes.insert(newGroup.bytes.end(), iconFile.begin() + entry, iconFile.begin() + entry + 12);
        AppendU16(newGroup.bytes, number);
    }
    resources.push_back(std::move(newGroup));
}
