#include "resource_section_rewrite.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "bounded_bytes.h"
#include "image_errors.h"
#include "pe_layout.h"

namespace {

// The index of the section that the resource directory begins, which must
// hold only the tree.
std::size_t ResourceSectionIndex(const std::vector<std::uint8_t>& file, const PeLayout& layout) {
    const DataDirectoryEntry resources = ReadDataDirectory(file, layout, ResourceDirectory);
    for (std::size_t i = 0; i < layout.sections.size(); ++i) {
        if (layout.sections[i].virtualAddress == resources.address && resources.address != 0) {
            return i;
        }
    }
    throw NoResourceSection();
}

// Checks that what follows the resource section can move with it.
void CheckMovable(const std::vector<std::uint8_t>& file, const PeLayout& layout, std::size_t resourceIndex) {
    const SectionHeader& resources = layout.sections[resourceIndex];
    const DataDirectoryEntry relocations = ReadDataDirectory(file, layout, BaseRelocationDirectory);
    for (std::size_t i = resourceIndex + 1; i < layout.sections.size(); ++i) {
        const SectionHeader& section = layout.sections[i];
        const bool isRelocations = relocations.address != 0 && relocations.address >= section.virtualAddress &&
                                   std::uint64_t{relocations.address} + relocations.size <=
                                       std::uint64_t{section.virtualAddress} + section.virtualSize &&
                                   relocations.size == section.virtualSize;
        if (!isRelocations) {
            throw SectionCannotMove(section.name);
        }
    }
    for (std::uint32_t d = 0; d < layout.directoryCount; ++d) {
        const int index = static_cast<int>(d);
        if (index == ResourceDirectory || index == BaseRelocationDirectory) {
            continue;
        }
        const DataDirectoryEntry entry = ReadDataDirectory(file, layout, index);
        if (index == CertificateDirectory && entry.address != 0) {
            throw ProgramIsSigned();
        }
        if (entry.address >= resources.virtualAddress) {
            throw DirectoryInOrAfterResources(index);
        }
    }
    std::uint64_t end = 0;
    for (const SectionHeader& section : layout.sections) {
        end = std::max(end, std::uint64_t{section.rawOffset} + section.rawSize);
    }
    if (end != file.size()) {
        throw DataAfterLastSection();
    }
    if (BoundedBytes(file).U32(layout.coffHeader + 8, "the COFF header") != 0) {
        throw HasCoffSymbolTable();
    }
    const SectionHeader& last = layout.sections.back();
    if (resources.rawOffset + resources.rawSize != (resourceIndex + 1 < layout.sections.size()
                                                        ? layout.sections[resourceIndex + 1].rawOffset
                                                        : last.rawOffset + last.rawSize)) {
        throw ResourcesNotFollowedByNextSection();
    }
}

std::uint32_t Narrow(std::uint64_t value) {
    if (value > 0xFFFFFFFFu) {
        throw ImageOver4GiB();
    }
    return static_cast<std::uint32_t>(value);
}

// Passes the image on to the sink and sums its 16-bit words on the way, as
// the PE checksum does: the checksum field is written as 0, which adds
// nothing, so the sum leaves it out.
class ChecksumWriter {
public:
    explicit ChecksumWriter(ImageSink& sink) : sink_(sink) {}

    void Write(const std::uint8_t* data, std::size_t size) {
        std::size_t i = 0;
        if ((written_ & 1) != 0 && size != 0) {
            sum_ += static_cast<std::uint64_t>(data[0]) << 8;
            i = 1;
        }
        for (; i + 1 < size; i += 2) {
            sum_ += static_cast<std::uint64_t>(data[i] | data[i + 1] << 8);
        }
        if (i < size) {
            sum_ += data[i];
        }
        // Folding once in a while keeps the sum far from overflowing.
        sum_ = (sum_ & 0xFFFF) + (sum_ >> 16);
        written_ += size;
        if (size != 0) {
            sink_.Write(data, size);
        }
    }

    void Zeros(std::uint64_t count) {
        static const std::uint8_t zeros[4096] = {};
        while (count > 0) {
            const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, sizeof zeros));
            Write(zeros, part);
            count -= part;
        }
    }

    std::uint64_t Written() const { return written_; }

    std::uint32_t Checksum() const {
        std::uint64_t sum = sum_;
        while (sum > 0xFFFF) {
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        return static_cast<std::uint32_t>(sum + written_);
    }

private:
    ImageSink& sink_;
    std::uint64_t sum_ = 0;
    std::uint64_t written_ = 0;
};

}  // namespace

void CheckResourceSectionReplaceable(const std::vector<std::uint8_t>& file) {
    const PeLayout layout = ReadPeLayout(file);
    CheckMovable(file, layout, ResourceSectionIndex(file, layout));
}

void WriteImageWithResources(const std::vector<std::uint8_t>& file, const std::vector<ResourceShape>& resources,
                             const ResourceFill& fill, ImageSink& sink) {
    const PeLayout layout = ReadPeLayout(file);
    const std::size_t index = ResourceSectionIndex(file, layout);
    CheckMovable(file, layout, index);
    const SectionHeader& old = layout.sections[index];

    const ResourceSectionLayout section = LayOutResourceSection(resources, old.virtualAddress);
    const std::uint32_t virtualSize = section.size;
    const std::uint32_t rawSize = Narrow(AlignUp(virtualSize, layout.fileAlignment));

    // The headers and the sections before the resources, with every field
    // that the new size moves set; the checksum follows at the end.
    std::vector<std::uint8_t> head(file.begin(), file.begin() + old.rawOffset);
    PutU32(head, old.headerOffset + SectionVirtualSizeField, virtualSize);
    PutU32(head, old.headerOffset + SectionRawSizeField, rawSize);
    std::uint64_t nextAddress = AlignUp(std::uint64_t{old.virtualAddress} + virtualSize, layout.sectionAlignment);
    std::uint64_t nextRaw = std::uint64_t{old.rawOffset} + rawSize;
    std::uint64_t imageEnd = nextAddress;
    const DataDirectoryEntry relocations = ReadDataDirectory(file, layout, BaseRelocationDirectory);
    for (std::size_t i = index + 1; i < layout.sections.size(); ++i) {
        const SectionHeader& following = layout.sections[i];
        if (relocations.address == following.virtualAddress) {
            PutU32(head, layout.dataDirectories + BaseRelocationDirectory * DataDirectorySize, Narrow(nextAddress));
        }
        PutU32(head, following.headerOffset + SectionAddressField, Narrow(nextAddress));
        PutU32(head, following.headerOffset + SectionRawOffsetField, Narrow(nextRaw));
        nextRaw += following.rawSize;
        imageEnd = AlignUp(nextAddress + following.virtualSize, layout.sectionAlignment);
        nextAddress = imageEnd;
    }
    Narrow(nextRaw);
    PutU32(head, layout.optionalHeader + OptionalImageSizeField, Narrow(imageEnd));
    PutU32(head, layout.dataDirectories + ResourceDirectory * DataDirectorySize + 4, virtualSize);
    const BoundedBytes bytes(file);
    const std::uint32_t initialized = bytes.U32(layout.optionalHeader + OptionalInitializedDataField, "the header");
    PutU32(head, layout.optionalHeader + OptionalInitializedDataField,
           Narrow(std::uint64_t{initialized} - old.rawSize + rawSize));
    const std::uint32_t checksumField = layout.optionalHeader + OptionalChecksumField;
    PutU32(head, checksumField, 0);

    ChecksumWriter out(sink);
    out.Write(head.data(), head.size());
    out.Write(section.tree.data(), section.tree.size());
    std::uint64_t at = section.tree.size();
    for (std::size_t i = 0; i < resources.size(); ++i) {
        if (resources[i].sameBytesAs != OwnBytes) {
            continue;
        }
        out.Zeros(section.dataOffsets[i] - at);
        const std::uint64_t before = out.Written();
        fill(i, [&](const std::uint8_t* data, std::size_t size) { out.Write(data, size); });
        if (out.Written() - before != resources[i].size) {
            throw ResourceNotWrittenWhole(resources[i].name.Text());
        }
        at = section.dataOffsets[i] + resources[i].size;
    }
    out.Zeros(rawSize - at);
    const std::size_t tail = std::size_t{old.rawOffset} + old.rawSize;
    out.Write(file.data() + tail, file.size() - tail);
    std::uint8_t checksum[4];
    const std::uint32_t value = out.Checksum();
    for (int i = 0; i < 4; ++i) {
        checksum[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    sink.Patch(checksumField, checksum, sizeof checksum);
}

std::vector<std::uint8_t> ReplaceResourceSection(const std::vector<std::uint8_t>& file,
                                                 const std::vector<Resource>& resources) {
    class MemorySink : public ImageSink {
    public:
        void Write(const std::uint8_t* data, std::size_t size) override { bytes.insert(bytes.end(), data, data + size); }
        void Patch(std::size_t offset, const std::uint8_t* data, std::size_t size) override {
            std::copy(data, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
        }
        std::vector<std::uint8_t> bytes;
    } sink;
    std::vector<Resource> sorted = resources;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Resource& a, const Resource& b) {
        return std::tie(a.type, a.name, a.language) < std::tie(b.type, b.name, b.language);
    });
    WriteImageWithResources(file, ShapesOf(sorted), [&](std::size_t i, const ChunkWriter& write) {
        write(sorted[i].bytes.data(), sorted[i].bytes.size());
    }, sink);
    return std::move(sink.bytes);
}
