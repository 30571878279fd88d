#include "resource_tree.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "bounded_bytes.h"
#include "image_errors.h"

ResourceId ResourceId::Name(const std::string& ascii) {
    return {true, 0, std::u16string(ascii.begin(), ascii.end())};
}

bool ResourceId::operator<(const ResourceId& other) const {
    if (named != other.named) {
        return named;
    }
    return named ? name < other.name : number < other.number;
}

std::string ResourceId::Text() const {
    if (!named) {
        return "#" + std::to_string(number);
    }
    std::string text;
    for (char16_t unit : name) {
        text += unit >= 0x20 && unit < 0x7F ? static_cast<char>(unit) : '?';
    }
    return text;
}

namespace {

// Reads the tree of one file, keeping every offset inside [0, limit) of the
// tree that begins at base.
class TreeReader {
public:
    TreeReader(const std::vector<std::uint8_t>& file, const PeLayout& layout, std::uint32_t base, std::uint32_t limit)
        : bytes_(file), layout_(layout), base_(base), limit_(limit) {}

    void ReadDirectory(std::uint32_t offset, int level, std::vector<FoundResource>& out,
                       FoundResource& path) {
        if (!visited_.insert(offset).second) {
            throw DirectoryReachedTwice();
        }
        Require(offset, ResourceDirectoryHeaderSize, "a resource directory");
        const std::uint32_t count = std::uint32_t{bytes_.U16(base_ + offset + 12, "a resource directory")} +
                                    bytes_.U16(base_ + offset + 14, "a resource directory");
        const std::uint32_t entries = offset + ResourceDirectoryHeaderSize;
        Require(entries, std::uint64_t{count} * ResourceDirectoryEntrySize, "a resource directory's entries");
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t entry = base_ + entries + i * ResourceDirectoryEntrySize;
            const std::uint32_t name = bytes_.U32(entry, "a resource entry");
            const std::uint32_t target = bytes_.U32(entry + 4, "a resource entry");
            const ResourceId id = ReadId(name);
            const bool isDirectory = (target & ResourceHighBit) != 0;
            if (isDirectory != (level < 2)) {
                throw TreeNotThreeLevels();
            }
            if (level == 0) {
                path.type = id;
            } else if (level == 1) {
                path.name = id;
            } else {
                if (id.named) {
                    throw LanguageIsAName();
                }
                path.language = id.number;
                ReadData(target, path);
                out.push_back(path);
                continue;
            }
            ReadDirectory(target & ~ResourceHighBit, level + 1, out, path);
        }
    }

private:
    void Require(std::uint64_t offset, std::uint64_t size, const char* what) const {
        if (offset > limit_ || size > limit_ - offset) {
            throw OutsideTheResourceSection(what);
        }
    }

    ResourceId ReadId(std::uint32_t field) const {
        if ((field & ResourceHighBit) == 0) {
            if (field > 0xFFFF) {
                throw ResourceNumberTooLarge();
            }
            return ResourceId::Number(static_cast<std::uint16_t>(field));
        }
        const std::uint32_t offset = field & ~ResourceHighBit;
        Require(offset, 2, "a resource name");
        const std::uint16_t length = bytes_.U16(base_ + offset, "a resource name");
        Require(offset + 2, std::uint64_t{length} * 2, "a resource name");
        ResourceId id{true, 0, {}};
        for (std::uint32_t i = 0; i < length; ++i) {
            id.name += static_cast<char16_t>(bytes_.U16(base_ + offset + 2 + 2 * i, "a resource name"));
        }
        return id;
    }

    void ReadData(std::uint32_t offset, FoundResource& found) const {
        Require(offset, ResourceDataEntrySize, "a resource data entry");
        const std::uint32_t rva = bytes_.U32(base_ + offset, "a resource data entry");
        found.size = bytes_.U32(base_ + offset + 4, "a resource data entry");
        found.codePage = bytes_.U32(base_ + offset + 8, "a resource data entry");
        found.fileOffset = RvaToFileOffset(layout_, rva, found.size, ("resource " + found.name.Text()).c_str());
    }

    BoundedBytes bytes_;
    const PeLayout& layout_;
    std::uint32_t base_;
    std::uint32_t limit_;
    std::set<std::uint32_t> visited_;
};

std::tuple<const ResourceId&, const ResourceId&, std::uint16_t> Key(const Resource& resource) {
    return {resource.type, resource.name, resource.language};
}

std::tuple<const ResourceId&, const ResourceId&, std::uint16_t> ShapeKey(const ResourceShape& resource) {
    return {resource.type, resource.name, resource.language};
}

// Appends an entry's name: its number, or a placeholder for a name whose
// string offset is filled in once the strings are placed.
void AppendDirectory(std::vector<std::uint8_t>& out, std::uint16_t named, std::uint16_t numbered) {
    AppendU32(out, 0);  // flags
    AppendU32(out, 0);  // no time stamp: the same set gives the same bytes
    AppendU32(out, 0);  // version
    AppendU16(out, named);
    AppendU16(out, numbered);
}

}  // namespace

std::vector<FoundResource> ReadResources(const std::vector<std::uint8_t>& file, const PeLayout& layout) {
    const DataDirectoryEntry directory = ReadDataDirectory(file, layout, ResourceDirectory);
    if (directory.address == 0) {
        return {};
    }
    // The tree may reach to the end of the section that holds its start.
    for (const SectionHeader& section : layout.sections) {
        if (directory.address >= section.virtualAddress &&
            directory.address - section.virtualAddress < section.rawSize) {
            const std::uint32_t into = directory.address - section.virtualAddress;
            TreeReader reader(file, layout, section.rawOffset + into, section.rawSize - into);
            std::vector<FoundResource> found;
            FoundResource path{};
            reader.ReadDirectory(0, 0, found, path);
            return found;
        }
    }
    throw OutsideTheFile("the resource directory");
}

std::vector<std::uint8_t> ResourceBytes(const std::vector<std::uint8_t>& file, const FoundResource& found) {
    BoundedBytes(file).Require(found.fileOffset, found.size, "a resource");
    const auto begin = file.begin() + found.fileOffset;
    return {begin, begin + found.size};
}

ResourceSectionLayout LayOutResourceSection(const std::vector<ResourceShape>& shapes, std::uint32_t sectionRva) {
    // The tree lists the resources sorted; their bytes follow in the order
    // given.
    std::vector<std::size_t> order(shapes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return ShapeKey(shapes[a]) < ShapeKey(shapes[b]); });
    std::vector<ResourceShape> resources;
    for (std::size_t i : order) {
        resources.push_back(shapes[i]);
    }
    for (std::size_t i = 1; i < resources.size(); ++i) {
        if (ShapeKey(resources[i - 1]) == ShapeKey(resources[i])) {
            throw TwoResourcesUnderOneKey(resources[i].type.Text(), resources[i].name.Text(), resources[i].language);
        }
    }
    // The tree's shape: the ranges of resources under each type, and under
    // each type and name.
    struct Group {
        std::size_t first;
        std::size_t end;
    };
    std::vector<Group> types;
    std::vector<Group> names;
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (i == 0 || resources[i].type != resources[i - 1].type) {
            types.push_back({i, i});
        }
        if (i == 0 || resources[i].type != resources[i - 1].type || resources[i].name != resources[i - 1].name) {
            names.push_back({i, i});
        }
        types.back().end = i + 1;
        names.back().end = i + 1;
    }
    const auto directorySize = [](std::size_t entries) {
        return ResourceDirectoryHeaderSize + static_cast<std::uint32_t>(entries) * ResourceDirectoryEntrySize;
    };
    // Entries under one group: the distinct ids at the next level.
    const auto namesIn = [&](const Group& type) {
        std::vector<std::size_t> found;
        for (std::size_t n = 0; n < names.size(); ++n) {
            if (names[n].first >= type.first && names[n].end <= type.end) {
                found.push_back(n);
            }
        }
        return found;
    };

    // Offsets: the root, the type directories, the name directories, the
    // data entries, the strings, the bytes.
    std::uint32_t next = directorySize(types.size());
    std::vector<std::uint32_t> typeDirectory;
    for (const Group& type : types) {
        typeDirectory.push_back(next);
        next += directorySize(namesIn(type).size());
    }
    std::vector<std::uint32_t> nameDirectory;
    for (const Group& name : names) {
        nameDirectory.push_back(next);
        next += directorySize(name.end - name.first);
    }
    const std::uint32_t dataEntries = next;
    next += static_cast<std::uint32_t>(resources.size()) * ResourceDataEntrySize;

    std::vector<std::uint8_t> out(next, 0);
    // Each distinct string once, in first-use order.
    std::vector<std::pair<std::u16string, std::uint32_t>> strings;
    const auto idField = [&](const ResourceId& id) -> std::uint32_t {
        if (!id.named) {
            return id.number;
        }
        for (const auto& [text, offset] : strings) {
            if (text == id.name) {
                return offset | ResourceHighBit;
            }
        }
        if (id.name.size() > 0xFFFF) {
            throw ResourceNameTooLong();
        }
        const auto offset = static_cast<std::uint32_t>(out.size());
        strings.emplace_back(id.name, offset);
        AppendU16(out, static_cast<std::uint16_t>(id.name.size()));
        for (char16_t unit : id.name) {
            AppendU16(out, static_cast<std::uint16_t>(unit));
        }
        return offset | ResourceHighBit;
    };
    const auto countNamed = [](auto begin, auto end, auto idOf) {
        return static_cast<std::uint16_t>(std::count_if(begin, end, [&](auto item) { return idOf(item).named; }));
    };
    const auto writeDirectory = [&](std::uint32_t at, const std::vector<std::pair<ResourceId, std::uint32_t>>& entries) {
        std::vector<std::uint8_t> header;
        const std::uint16_t named =
            countNamed(entries.begin(), entries.end(), [](const auto& entry) { return entry.first; });
        AppendDirectory(header, named, static_cast<std::uint16_t>(entries.size() - named));
        std::copy(header.begin(), header.end(), out.begin() + at);
        std::uint32_t entry = at + ResourceDirectoryHeaderSize;
        for (const auto& [id, target] : entries) {
            PutU32(out, entry, idField(id));
            PutU32(out, entry + 4, target);
            entry += ResourceDirectoryEntrySize;
        }
    };

    std::vector<std::pair<ResourceId, std::uint32_t>> rootEntries;
    for (std::size_t t = 0; t < types.size(); ++t) {
        rootEntries.emplace_back(resources[types[t].first].type, typeDirectory[t] | ResourceHighBit);
    }
    writeDirectory(0, rootEntries);
    for (std::size_t t = 0; t < types.size(); ++t) {
        std::vector<std::pair<ResourceId, std::uint32_t>> entries;
        for (std::size_t n : namesIn(types[t])) {
            entries.emplace_back(resources[names[n].first].name, nameDirectory[n] | ResourceHighBit);
        }
        writeDirectory(typeDirectory[t], entries);
    }
    for (std::size_t n = 0; n < names.size(); ++n) {
        std::vector<std::pair<ResourceId, std::uint32_t>> entries;
        for (std::size_t r = names[n].first; r < names[n].end; ++r) {
            entries.emplace_back(ResourceId::Number(resources[r].language),
                                 dataEntries + static_cast<std::uint32_t>(r) * ResourceDataEntrySize);
        }
        writeDirectory(nameDirectory[n], entries);
    }
    // Each resource's bytes on an 8-byte boundary, in the order given; the
    // data entries are in the tree's order.
    ResourceSectionLayout layout{std::move(out), std::vector<std::uint32_t>(shapes.size()), 0};
    std::uint64_t next64 = layout.tree.size();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        next64 = AlignUp(next64, 8);
        if (std::uint64_t{sectionRva} + next64 + shapes[i].size > 0xFFFFFFFFu) {
            throw ResourcesDoNotFit();
        }
        layout.dataOffsets[i] = static_cast<std::uint32_t>(next64);
        next64 += shapes[i].size;
    }
    layout.size = static_cast<std::uint32_t>(next64);
    for (std::size_t r = 0; r < resources.size(); ++r) {
        const std::uint32_t entry = dataEntries + static_cast<std::uint32_t>(r) * ResourceDataEntrySize;
        PutU32(layout.tree, entry, sectionRva + layout.dataOffsets[order[r]]);
        PutU32(layout.tree, entry + 4, static_cast<std::uint32_t>(resources[r].size));
        PutU32(layout.tree, entry + 8, resources[r].codePage);
    }
    return layout;
}

std::vector<ResourceShape> ShapesOf(const std::vector<Resource>& resources) {
    std::vector<ResourceShape> shapes;
    for (const Resource& resource : resources) {
        shapes.push_back({resource.type, resource.name, resource.language, resource.codePage, resource.bytes.size()});
    }
    return shapes;
}

std::vector<std::uint8_t> WriteResourceSection(std::vector<Resource> resources, std::uint32_t sectionRva) {
    std::stable_sort(resources.begin(), resources.end(),
                     [](const Resource& a, const Resource& b) { return Key(a) < Key(b); });
    ResourceSectionLayout layout = LayOutResourceSection(ShapesOf(resources), sectionRva);
    std::vector<std::uint8_t> out = std::move(layout.tree);
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out.resize(layout.dataOffsets[i], 0);
        out.insert(out.end(), resources[i].bytes.begin(), resources[i].bytes.end());
    }
    return out;
}
