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

// The order in which the lookup searches: type, name, language.
template <typename Entry>
std::tuple<const ResourceId&, const ResourceId&, std::uint16_t> TreeKey(const Entry& entry) {
    return {entry.type, entry.name, entry.language};
}

// A run [first, end) of indices into the level below.
struct Group {
    std::size_t first;
    std::size_t end;
};

// The tree's shape over the sorted resources: each type's run of name
// groups, each name group's run of resources.
struct TreeGroups {
    std::vector<Group> types;
    std::vector<Group> names;
};

// Where the parts of the tree begin, from the section's start.
struct TreeOffsets {
    std::vector<std::uint32_t> typeDirectories;
    std::vector<std::uint32_t> nameDirectories;
    std::uint32_t dataEntries;
    std::uint32_t strings;
};

// The tree's bytes and the names placed in it so far, with their offsets.
struct TreeBytes {
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<std::u16string, std::uint32_t>> strings;
};

// A directory's entries: each id and the offset of what it leads to.
using DirectoryEntries = std::vector<std::pair<ResourceId, std::uint32_t>>;

// The indices of the shapes, stably sorted into the lookup's order.
std::vector<std::size_t> TreeOrder(const std::vector<ResourceShape>& shapes) {
    std::vector<std::size_t> order(shapes.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return TreeKey(shapes[a]) < TreeKey(shapes[b]); });
    return order;
}

// Raises EImageError for two sorted resources under one type, name and language.
void RefuseDuplicates(const std::vector<ResourceShape>& sorted) {
    for (std::size_t i = 1; i < sorted.size(); ++i) {
        if (TreeKey(sorted[i - 1]) == TreeKey(sorted[i])) {
            throw TwoResourcesUnderOneKey(sorted[i].type.Text(), sorted[i].name.Text(), sorted[i].language);
        }
    }
}

// The type and name groups of the sorted resources.
TreeGroups GroupsOf(const std::vector<ResourceShape>& sorted) {
    TreeGroups groups;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const bool newType = i == 0 || sorted[i].type != sorted[i - 1].type;
        if (newType) {
            groups.types.push_back({groups.names.size(), groups.names.size()});
        }
        if (newType || sorted[i].name != sorted[i - 1].name) {
            groups.names.push_back({i, i});
        }
        groups.names.back().end = i + 1;
        groups.types.back().end = groups.names.size();
    }
    return groups;
}

// The size of a directory with this many entries.
std::uint32_t DirectorySize(std::size_t entries) {
    return ResourceDirectoryHeaderSize + static_cast<std::uint32_t>(entries) * ResourceDirectoryEntrySize;
}

// The offsets of the root, the type directories, the name directories, the
// data entries and the strings, in that order.
TreeOffsets PlaceTree(const TreeGroups& groups, std::size_t resourceCount) {
    TreeOffsets offsets;
    std::uint32_t next = DirectorySize(groups.types.size());
    for (const Group& type : groups.types) {
        offsets.typeDirectories.push_back(next);
        next += DirectorySize(type.end - type.first);
    }
    for (const Group& name : groups.names) {
        offsets.nameDirectories.push_back(next);
        next += DirectorySize(name.end - name.first);
    }
    offsets.dataEntries = next;
    offsets.strings = next + static_cast<std::uint32_t>(resourceCount) * ResourceDataEntrySize;
    return offsets;
}

// An entry's id field: the number, or the offset of the name, appended
// after the strings placed so far when it is new.
std::uint32_t IdField(TreeBytes& tree, const ResourceId& id) {
    if (!id.named) {
        return id.number;
    }
    for (const auto& [text, offset] : tree.strings) {
        if (text == id.name) {
            return offset | ResourceHighBit;
        }
    }
    if (id.name.size() > 0xFFFF) {
        throw ResourceNameTooLong();
    }
    const auto offset = static_cast<std::uint32_t>(tree.bytes.size());
    tree.strings.emplace_back(id.name, offset);
    AppendU16(tree.bytes, static_cast<std::uint16_t>(id.name.size()));
    for (char16_t unit : id.name) {
        AppendU16(tree.bytes, static_cast<std::uint16_t>(unit));
    }
    return offset | ResourceHighBit;
}

// The directory at `at`: its header, then its entries, named ones first as
// the sorted order gives them.
void WriteDirectory(TreeBytes& tree, std::uint32_t at, const DirectoryEntries& entries) {
    const auto named = static_cast<std::uint16_t>(
        std::count_if(entries.begin(), entries.end(), [](const auto& entry) { return entry.first.named; }));
    PutU32(tree.bytes, at, 0);      // flags
    PutU32(tree.bytes, at + 4, 0);  // no time stamp: the same set gives the same bytes
    PutU32(tree.bytes, at + 8, 0);  // version
    PutU16(tree.bytes, at + 12, named);
    PutU16(tree.bytes, at + 14, static_cast<std::uint16_t>(entries.size() - named));
    std::uint32_t entry = at + ResourceDirectoryHeaderSize;
    for (const auto& [id, target] : entries) {
        PutU32(tree.bytes, entry, IdField(tree, id));
        PutU32(tree.bytes, entry + 4, target);
        entry += ResourceDirectoryEntrySize;
    }
}

// The root: one entry per type.
void WriteRootDirectory(TreeBytes& tree, const std::vector<ResourceShape>& sorted, const TreeGroups& groups,
                        const TreeOffsets& offsets) {
    DirectoryEntries entries;
    for (std::size_t t = 0; t < groups.types.size(); ++t) {
        entries.emplace_back(sorted[groups.names[groups.types[t].first].first].type,
                             offsets.typeDirectories[t] | ResourceHighBit);
    }
    WriteDirectory(tree, 0, entries);
}

// Each type's directory: one entry per name.
void WriteTypeDirectories(TreeBytes& tree, const std::vector<ResourceShape>& sorted, const TreeGroups& groups,
                          const TreeOffsets& offsets) {
    for (std::size_t t = 0; t < groups.types.size(); ++t) {
        DirectoryEntries entries;
        for (std::size_t n = groups.types[t].first; n < groups.types[t].end; ++n) {
            entries.emplace_back(sorted[groups.names[n].first].name, offsets.nameDirectories[n] | ResourceHighBit);
        }
        WriteDirectory(tree, offsets.typeDirectories[t], entries);
    }
}

// Each name's directory: one entry per language, leading to its data entry.
void WriteNameDirectories(TreeBytes& tree, const std::vector<ResourceShape>& sorted, const TreeGroups& groups,
                          const TreeOffsets& offsets) {
    for (std::size_t n = 0; n < groups.names.size(); ++n) {
        DirectoryEntries entries;
        for (std::size_t r = groups.names[n].first; r < groups.names[n].end; ++r) {
            entries.emplace_back(ResourceId::Number(sorted[r].language),
                                 offsets.dataEntries + static_cast<std::uint32_t>(r) * ResourceDataEntrySize);
        }
        WriteDirectory(tree, offsets.nameDirectories[n], entries);
    }
}

// Each resource's bytes after the tree, on an 8-byte boundary, in the order
// given, but for those that share an earlier resource's; raises EImageError
// for a sameBytesAs that names no earlier resource of the same size, and
// when the bytes would reach past 4 GiB.
void PlaceBytes(const std::vector<ResourceShape>& shapes, std::uint32_t sectionRva, ResourceSectionLayout& layout) {
    layout.dataOffsets.resize(shapes.size());
    std::uint64_t next = layout.tree.size();
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const std::size_t shared = shapes[i].sameBytesAs;
        if (shared != OwnBytes) {
            if (shared >= i || shapes[shared].size != shapes[i].size) {
                throw NoEarlierBytesToShare(shapes[i].name.Text());
            }
            layout.dataOffsets[i] = layout.dataOffsets[shared];
            continue;
        }
        next = AlignUp(next, 8);
        if (std::uint64_t{sectionRva} + next + shapes[i].size > 0xFFFFFFFFu) {
            throw ResourcesDoNotFit();
        }
        layout.dataOffsets[i] = static_cast<std::uint32_t>(next);
        next += shapes[i].size;
    }
    layout.size = static_cast<std::uint32_t>(next);
}

// The data entries, in the tree's order, each with its bytes' address.
void WriteDataEntries(const std::vector<ResourceShape>& sorted, const std::vector<std::size_t>& order,
                      std::uint32_t dataEntries, std::uint32_t sectionRva, ResourceSectionLayout& layout) {
    for (std::size_t r = 0; r < sorted.size(); ++r) {
        const std::uint32_t entry = dataEntries + static_cast<std::uint32_t>(r) * ResourceDataEntrySize;
        PutU32(layout.tree, entry, sectionRva + layout.dataOffsets[order[r]]);
        PutU32(layout.tree, entry + 4, static_cast<std::uint32_t>(sorted[r].size));
        PutU32(layout.tree, entry + 8, sorted[r].codePage);
    }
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
    const std::vector<std::size_t> order = TreeOrder(shapes);
    std::vector<ResourceShape> sorted;
    for (std::size_t i : order) {
        sorted.push_back(shapes[i]);
    }
    RefuseDuplicates(sorted);
    const TreeGroups groups = GroupsOf(sorted);
    const TreeOffsets offsets = PlaceTree(groups, sorted.size());
    TreeBytes tree{std::vector<std::uint8_t>(offsets.strings, 0), {}};
    WriteRootDirectory(tree, sorted, groups, offsets);
    WriteTypeDirectories(tree, sorted, groups, offsets);
    WriteNameDirectories(tree, sorted, groups, offsets);
    ResourceSectionLayout layout{std::move(tree.bytes), {}, 0};
    PlaceBytes(shapes, sectionRva, layout);
    WriteDataEntries(sorted, order, offsets.dataEntries, sectionRva, layout);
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
                     [](const Resource& a, const Resource& b) { return TreeKey(a) < TreeKey(b); });
    ResourceSectionLayout layout = LayOutResourceSection(ShapesOf(resources), sectionRva);
    std::vector<std::uint8_t> out = std::move(layout.tree);
    for (std::size_t i = 0; i < resources.size(); ++i) {
        out.resize(layout.dataOffsets[i], 0);
        out.insert(out.end(), resources[i].bytes.begin(), resources[i].bytes.end());
    }
    return out;
}
