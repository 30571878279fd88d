// The resource tree, the section rewrite, the version information, the icon
// group and the signature, on images made by pe_image_builder.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "authenticode.h"
#include "bounded_bytes.h"
#include "icon_resources.h"
#include "image_errors.h"
#include "pe_image_builder.h"
#include "pe_layout.h"
#include "resource_section_rewrite.h"
#include "resource_tree.h"
#include "utf16_text.h"
#include "version_info.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The characters without a terminating zero.
Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Resource FileResource(const std::string& name, const Bytes& bytes) {
    return {ResourceId::Name("FILE"), ResourceId::Name(name), 0, 0, bytes};
}

// The resources of an image as (type, name, language, bytes).
std::vector<std::tuple<std::string, std::string, int, Bytes>> Contents(const Bytes& image) {
    std::vector<std::tuple<std::string, std::string, int, Bytes>> contents;
    // The order is that in which ReadResources walks the tree, which the tests below rely on when
    // they index the result.
    for (const FoundResource& found : ReadResources(image, ReadPeLayout(image))) {
        contents.emplace_back(found.type.Text(), found.name.Text(), found.language, ResourceBytes(image, found));
    }
    return contents;
}

// The text of the EImageError that call raises, empty when it raises none.
template <typename Call>
std::string FailureText(Call call) {
    // Only EImageError is turned into text. Another exception leaves this function and fails the
    // test that called it.
    try {
        call();
    } catch (const EImageError& failure) {
        return failure.Message();
    }
    return "";
}

// Runs the header reading, the tree walk and the copying of the resource bytes, so a failure in
// any of these stages shows up as its message.
std::string ImageError(const Bytes& image) {
    return FailureText([&] { Contents(image); });
}

// A field of a test's bytes set to value at offset, and the failure that
// must follow.
struct PatchCase {
    const char* label;
    std::uint32_t offset;
    // The resource tree cases write it as 32 bits, the version cases cut it to 16.
    std::uint32_t value;
    const char* message;
};

TEST(ResourceTree, WrittenResourcesReadBackInLookupOrder) {
    // Given out of order on purpose. The expected order has names before numbers, then names and
    // numbers ascending, so 3 comes before 16, and language 0 before 1031. TEST1 is empty and must
    // still be found.
    const std::vector<Resource> resources = {
        {ResourceId::Number(16), ResourceId::Number(1), 1031, 0, Text("version")},
        FileResource("TEST2", Text("two")),
        FileResource("TEST1", Bytes{}),
        {ResourceId::Number(3), ResourceId::Number(1), 1031, 0, Text("icon")},
        {ResourceId::Number(3), ResourceId::Number(1), 0, 0, Text("neutral icon")},
    };
    // Data entries hold addresses in the loaded image, not offsets in the section, so the section
    // must be written for the address at which TestImage places it.
    const Bytes image = TestImage(WriteResourceSection(resources, TestResourceRva));
    using Row = std::tuple<std::string, std::string, int, Bytes>;
    const std::vector<Row> expected = {Row{"FILE", "TEST1", 0, Bytes{}}, Row{"FILE", "TEST2", 0, Text("two")},
                                       Row{"#3", "#1", 0, Text("neutral icon")}, Row{"#3", "#1", 1031, Text("icon")},
                                       Row{"#16", "#1", 1031, Text("version")}};
    EXPECT_EQ(Contents(image), expected);
}

TEST(ResourceTree, ResourcesThatCannotBeLaidOutAreRefused) {
    // Two resources clash when type, name and language are all the same. A name's length is stored
    // in 16 bits, so 0x10000 characters are one more than it can count.
    const std::pair<std::vector<Resource>, const char*> cases[] = {
        {{FileResource("TEST1", Text("a")), FileResource("TEST1", Text("b"))}, "two resources FILE TEST1 of language 0"},
        {{FileResource(std::string(0x10000, 'N'), Text("a"))}, "a resource name is too long"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureText([&] { WriteResourceSection(c.first, TestResourceRva); }), c.second);
    }
    // A shape gives a size without any bytes, so a resource of nearly 4 GiB can be tried without
    // allocating it.
    const ResourceShape huge = {ResourceId::Name("FILE"), ResourceId::Name("TEST1"), 0, 0, 0xFFFFFFFFu};
    EXPECT_EQ(FailureText([&] { LayOutResourceSection({huge}, TestResourceRva); }),
              "the resources do not fit into an image");
}

// The last argument is the index of the resource in the same list whose bytes are shared; OwnBytes
// stands for none.
ResourceShape FileShape(const std::string& name, std::uint64_t size, std::size_t sameBytesAs = OwnBytes) {
    return {ResourceId::Name("FILE"), ResourceId::Name(name), 0, 0, size, sameBytesAs};
}

// Shapes that say they share bytes they cannot share: with a later one,
// with themselves, with one of another size, with none at all.
TEST(ResourceTree, SharedBytesThatAreNoEarlierResourcesOfTheSameSizeAreRefused) {
    const char* message = "resource TEST2 names no earlier resource of its size to share the bytes of";
    // The indexes count from 0. In turn, TEST2 at index 0 names index 1, TEST2 at index 1 names
    // itself, its 5 bytes differ from the 4 of index 0, and the last index is far past the list.
    // The refused resource is TEST2 in each case, so one message serves.
    const std::pair<std::vector<ResourceShape>, const char*> cases[] = {
        {{FileShape("TEST2", 4, 1), FileShape("TEST1", 4)}, message},
        {{FileShape("TEST1", 4), FileShape("TEST2", 4, 1)}, message},
        {{FileShape("TEST1", 4), FileShape("TEST2", 5, 0)}, message},
        {{FileShape("TEST1", 4), FileShape("TEST2", 4, OwnBytes - 1)}, message},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureText([&] { LayOutResourceSection(c.first, TestResourceRva); }), c.second);
    }
}

// Three FILE resources TEST1 to TEST3, given in tree order: the tree takes
// 230 bytes (three directory levels, three data entries from offset 136,
// then the names), so the first bytes begin at 232. A resource that shares
// an earlier one's bytes takes no room of its own, and its data entry
// points at the earlier one's bytes with the same size.
TEST(ResourceTree, SharedBytesArePlacedOnceAndEachDataEntryPointsAtThem) {
    struct Case {
        const char* label;
        std::vector<ResourceShape> shapes;
        std::vector<std::uint32_t> offsets;
        std::uint32_t size;
    };
    // Contents start at multiples of 8: 232 + 5 = 237 moves the next to 240, and 240 + 5 = 245 the
    // one after to 248. The section's size is not rounded, so it ends at 248 + 3 = 251. When the
    // second shares the first's bytes, the third moves up to 240 and the end to 243.
    const Case cases[] = {
        {"none shared", {FileShape("TEST1", 5), FileShape("TEST2", 5), FileShape("TEST3", 3)}, {232, 240, 248}, 251},
        {"the second shares the first's",
         {FileShape("TEST1", 5), FileShape("TEST2", 5, 0), FileShape("TEST3", 3)}, {232, 232, 240}, 243},
        {"the last shares the first's",
         {FileShape("TEST1", 5), FileShape("TEST2", 3), FileShape("TEST3", 5, 0)}, {232, 240, 232}, 243},
        {"one shares what another shares",
         {FileShape("TEST1", 5), FileShape("TEST2", 5, 0), FileShape("TEST3", 5, 1)}, {232, 232, 232}, 237},
    };
    // The root takes 16 + 8 bytes, the type directory 16 + 3 * 8 and the three name directories 24
    // each: 24 + 40 + 72 = 136.
    constexpr std::uint32_t dataEntries = 136;
    for (const Case& c : cases) {
        const ResourceSectionLayout layout = LayOutResourceSection(c.shapes, TestResourceRva);
        EXPECT_EQ(layout.tree.size(), 230u) << c.label;
        EXPECT_EQ(layout.dataOffsets, c.offsets) << c.label;
        EXPECT_EQ(layout.size, c.size) << c.label;
        const BoundedBytes tree(layout.tree);
        for (std::size_t i = 0; i < c.shapes.size(); ++i) {
            // Entry i belongs to shape i because the shapes are given in tree order.
            const auto entry = dataEntries + static_cast<std::uint32_t>(i) * ResourceDataEntrySize;
            // The entry holds the section's address plus the offset, for example 0x2000 + 232 =
            // 0x20E8.
            EXPECT_EQ(tree.U32(entry, "RVA"), TestResourceRva + c.offsets[i]) << c.label << ", TEST" << i + 1;
            EXPECT_EQ(tree.U32(entry + 4, "size"), c.shapes[i].size) << c.label << ", TEST" << i + 1;
        }
    }
}

// A hostile tree: each case patches the field at an offset of the section
// written for one FILE resource named TEST1.
TEST(ResourceTree, TreesThatPointOutsideAreRefused) {
    const Bytes section = WriteResourceSection({FileResource("TEST1", Text("payload"))}, TestResourceRva);
    // Root at 0, type directory at 24, name directory at 48, data entry at
    // 72, the name strings from 88 ("FILE" then "TEST1").
    const PatchCase cases[] = {
        {"entry count past the section", 12, 0xFFFF, "a resource directory's entries lies outside the resource section"},
        {"subdirectory past the section", 20, 0x80FFFFFF, "a resource directory lies outside the resource section"},
        {"a directory that points at itself", 20, 0x80000000, "a resource directory is reached twice"},
        {"name string past the section", 16, 0x8FFFFFF0, "a resource name lies outside the resource section"},
        {"data entry where a directory belongs", 44, 72, "the resource tree does not have three levels"},
        {"language given as a name", 64, 0x80000058, "a resource language is a name"},
        {"number past 16 bits", 64, 0x10000, "a resource number is larger than 65535"},
        {"data past the file", 76, 0x7FFFFFFF, "resource TEST1 lies outside the file"},
        {"data at an address of no section", 72, 0x00F00000, "resource TEST1 lies outside the file"},
    };
    for (const PatchCase& c : cases) {
        Bytes patched = section;
        // The offsets count from the start of the section, so the patch is made before the image
        // is built around it.
        PutU32(patched, c.offset, c.value);
        EXPECT_EQ(ImageError(TestImage(patched)), c.message) << c.label;
    }
}

TEST(PeLayout, FilesThatAreNoImagesAreRefused) {
    const Bytes image = TestImage(WriteResourceSection({FileResource("TEST1", Text("x"))}, TestResourceRva));
    struct Case {
        const char* label;
        Bytes file;
        const char* message;
    };
    // Each case below changes one field of its own copy. In TestImage the PE signature is at 0x40,
    // the section count at 0x46, the optional header's size at 0x54 and the optional header at
    // 0x58.
    Bytes noPe = image;
    noPe[0x40] = 'X';
    Bytes farHeader = image;
    // So near the top of the 32-bit range that adding the 24 bytes up to the optional header would
    // wrap around to 8.
    PutU32(farHeader, PeNewHeaderField, 0xFFFFFFF0);
    Bytes manySections = image;
    // 65535 section headers of 40 bytes need over 2.6 million bytes, while the file has 2048.
    PutU16(manySections, 0x46, 0xFFFF);
    Bytes badAlignment = image;
    PutU32(badAlignment, 0x58 + OptionalFileAlignmentField, 0x300);
    Bytes unknownMagic = image;
    PutU16(unknownMagic, 0x58, 0x107);
    Bytes shortOptional = image;
    // The directories' count is at offset 92 of the optional header, so a header of 92 bytes ends
    // just before it.
    PutU16(shortOptional, 0x54, 92);
    Bytes manyDirectories = image;
    // The header has room for 16 directories, and its stated size is left as it was.
    PutU32(manyDirectories, 0x58 + 92, 0xFFFF);
    Bytes noResourceSection = image;
    PutU32(noResourceSection, 0x58 + 96 + ResourceDirectory * DataDirectorySize, 0x00F00000);
    // In the last case the resource section's bytes run from 0x400 to 0x600 in the file, so a cut
    // at 0x500 goes through them while the headers stay whole.
    const Case cases[] = {
        {"empty", {}, "not a Windows program (no MZ header)"},
        {"text", Text("MZ"), "the PE header's offset lies outside the file"},
        {"no PE signature", noPe, "not a Windows program (no PE signature)"},
        {"PE header past the end", farHeader, "the PE signature lies outside the file"},
        {"section table past the end", manySections, "the section table lies outside the file"},
        {"alignment not a power of two", badAlignment, "an alignment is not a power of two"},
        {"unknown magic", unknownMagic, "unknown optional header"},
        {"optional header without the directories' count", shortOptional, "the optional header is too short"},
        {"more directories than the header holds", manyDirectories,
         "the data directories lie outside the optional header"},
        {"resources at an address of no section", noResourceSection, "the resource directory lies outside the file"},
        {"cut short", Bytes(image.begin(), image.begin() + 0x500), "section .rsrc lies outside the file"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ImageError(c.file), c.message) << c.label;
    }
}

TEST(ResourceSectionRewrite, GrowingTheResourcesMovesTheRelocationsAndKeepsTheRest) {
    const Bytes stub = TestImage(WriteResourceSection({{ResourceId::Number(16), ResourceId::Number(1), 1031, 0,
                                                        Text("version")}},
                                                      TestResourceRva));
    // More than three pages, so the relocations cannot stay at 0x3000, where the small stub has
    // them. The new section ends between 0x5000 and 0x6000, which puts them at 0x6000.
    const Bytes large(0x3456, 0xAB);
    const std::vector<Resource> resources = {{ResourceId::Number(16), ResourceId::Number(1), 1031, 0, Text("version")},
                                             FileResource("TEST1", large)};
    const Bytes launcher = ReplaceResourceSection(stub, resources);

    const PeLayout before = ReadPeLayout(stub);
    const PeLayout after = ReadPeLayout(launcher);
    // TestImage writes its sections in a fixed order: code, resources, relocations.
    const SectionHeader& rsrc = after.sections[1];
    const SectionHeader& reloc = after.sections[2];
    EXPECT_GE(rsrc.virtualSize, large.size());
    EXPECT_EQ(rsrc.rawSize % 0x200, 0u);
    EXPECT_EQ(reloc.virtualAddress, AlignUp(rsrc.virtualAddress + rsrc.virtualSize, 0x1000));
    EXPECT_EQ(reloc.rawOffset, rsrc.rawOffset + rsrc.rawSize);
    // The file ends with the relocations' padded bytes; nothing is left over from the old layout.
    EXPECT_EQ(launcher.size(), std::size_t{reloc.rawOffset} + reloc.rawSize);
    const BoundedBytes bytes(launcher);
    // The size in the header must follow the moved relocations, which take one page.
    EXPECT_EQ(bytes.U32(after.optionalHeader + OptionalImageSizeField, "size"), reloc.virtualAddress + 0x1000);
    EXPECT_EQ(ReadDataDirectory(launcher, after, BaseRelocationDirectory).address, reloc.virtualAddress);
    EXPECT_EQ(ReadDataDirectory(launcher, after, ResourceDirectory).size, rsrc.virtualSize);
    // The sum is computed over an image that already holds it, so the two agree only if the
    // checksum field is left out of its own sum.
    EXPECT_EQ(bytes.U32(after.optionalHeader + OptionalChecksumField, "checksum"), PeChecksum(launcher, after));
    // The code and the relocations' bytes are as they were.
    const SectionHeader& oldReloc = before.sections[2];
    EXPECT_TRUE(std::equal(stub.begin() + 0x200, stub.begin() + 0x400, launcher.begin() + 0x200));
    EXPECT_TRUE(std::equal(stub.begin() + oldReloc.rawOffset, stub.end(), launcher.begin() + reloc.rawOffset));
    // The FILE resource comes first because types with names precede numbered ones.
    EXPECT_EQ(std::get<3>(Contents(launcher)[0]), large);
    // Written again from its own resources, the launcher is the same bytes.
    EXPECT_EQ(ReplaceResourceSection(launcher, resources), launcher);
}

TEST(ResourceSectionRewrite, ImagesItCannotRewriteAreRefused) {
    // The stub is 0x800 bytes long: headers, code, resources and relocations of 0x200 each. Every
    // case below changes one thing in a copy of it.
    const Bytes stub = TestImage(WriteResourceSection({FileResource("X", Text("x"))}, TestResourceRva));
    const PeLayout layout = ReadPeLayout(stub);
    Bytes signedImage = stub;
    // Any address in the certificate directory marks the file as signed; here it is the end of the
    // stub, where a certificate table would begin.
    PutU32(signedImage, layout.dataDirectories + CertificateDirectory * DataDirectorySize, 0x800);
    Bytes trailing = stub;
    trailing.push_back(0);
    Bytes symbols = stub;
    // Offset 8 of the COFF header is the file position of the symbol table.
    PutU32(symbols, layout.coffHeader + 8, 0x400);
    Bytes debugAfter = stub;
    // Directory 6 describes debug data. An address inside the resource section would point at
    // other bytes once that section is rewritten.
    PutU32(debugAfter, layout.dataDirectories + 6 * DataDirectorySize, TestResourceRva + 0x10);
    Bytes movedResources = stub;
    // The directory now begins 16 bytes into .rsrc, so no section starts with the resource tree.
    PutU32(movedResources, layout.dataDirectories + ResourceDirectory * DataDirectorySize, TestResourceRva + 0x10);
    Bytes noRelocations = stub;
    // Without its directory entry .reloc is an ordinary section, and the rewrite moves only
    // relocations that the directory names.
    PutU32(noRelocations, layout.dataDirectories + BaseRelocationDirectory * DataDirectorySize, 0);
    Bytes gap = stub;
    // With a raw size of 0 the resources end in the file where they begin, at 0x400, while the
    // next section's bytes start at 0x600.
    PutU32(gap, layout.sections[1].headerOffset + SectionRawSizeField, 0);
    const std::pair<Bytes, const char*> cases[] = {
        {signedImage, "the program is signed; sign it after its resources are written"},
        {trailing, "data follows the last section"},
        {symbols, "the program has a COFF symbol table"},
        {debugAfter, "data directory 6 lies in or after the resources"},
        {movedResources, "no section begins with the resource directory"},
        {noRelocations, "section .reloc follows the resources and cannot be moved"},
        {gap, "the resources are not followed by the next section's bytes"},
    };
    for (const auto& c : cases) {
        // The new resource list is empty, so each refusal comes from the image alone.
        EXPECT_EQ(FailureText([&] { ReplaceResourceSection(c.first, {}); }), c.second);
    }
}

// Keeps what is written, for WriteImageWithResources.
class MemorySink : public ImageSink {
public:
    // Appends, so the image grows in the order of the calls.
    void Write(const std::uint8_t* data, std::size_t size) override { bytes.insert(bytes.end(), data, data + size); }
    void Patch(std::size_t offset, const std::uint8_t* data, std::size_t size) override {
        // Overwrites bytes that were written before and does not extend the buffer: offset + size
        // must not exceed what has been written so far.
        std::copy(data, data + size, bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    Bytes bytes;
};

TEST(ResourceSectionRewrite, ResourcesThatDoNotFitTheImageAreRefused) {
    const Bytes stub = TestImage(WriteResourceSection({FileResource("X", Text("x"))}, TestResourceRva));
    const ResourceShape shape = {ResourceId::Name("FILE"), ResourceId::Name("TEST1"), 0, 0, 4};
    // As large as the resource section may be: the relocations after it
    // would begin at 4 GiB.
    ResourceShape largest = shape;
    // The offset of the data depends on the tree and not on the size, so it can be taken from the
    // small shape. The tree takes 110 bytes and the data begins at 112, which makes the size
    // 0xFFFFDF8F. The section then ends at 0xFFFFFFFF, which still fits in 32 bits, but rounding
    // that up to a page gives 4 GiB.
    largest.size = 0xFFFFFFFFu - TestResourceRva - LayOutResourceSection({shape}, TestResourceRva).dataOffsets[0];
    struct Case {
        const char* label;
        ResourceShape resource;
        // How many bytes fill hands over, whatever size the shape states. The largest shape gets
        // none and still fails with the message about 4 GiB, so that check comes before the one
        // for missing bytes.
        std::size_t written;
        const char* message;
    };
    const Case cases[] = {
        {"a byte short", shape, 3, "resource TEST1 was not written whole"},
        {"a byte over", shape, 5, "resource TEST1 was not written whole"},
        {"sections past 4 GiB", largest, 0, "the image would exceed 4 GiB"},
    };
    for (const Case& c : cases) {
        MemorySink sink;
        const Bytes bytes(c.written, 0xAB);
        // The index is ignored because there is a single resource.
        const auto fill = [&](std::size_t, const ChunkWriter& write) { write(bytes.data(), bytes.size()); };
        EXPECT_EQ(FailureText([&] { WriteImageWithResources(stub, {c.resource}, fill, sink); }), c.message) << c.label;
    }
}

// Resources given out of tree order, the second sharing the first's bytes:
// the image asks fill for the others only, holds the shared bytes once and
// reads back with both resources at them.
TEST(ResourceSectionRewrite, SharedBytesAreWrittenOnceAndReadBackForEachResource) {
    const Bytes stub = TestImage(WriteResourceSection({FileResource("X", Text("x"))}, TestResourceRva));
    // The second entry is empty because the resource at index 1 takes its bytes from index 0 and
    // must not be asked for.
    const std::vector<Bytes> contents = {Text("shared payload"), {}, Text("other")};
    const std::vector<ResourceShape> shapes = {FileShape("TEST2", contents[0].size()),
                                               FileShape("TEST1", contents[0].size(), 0),
                                               FileShape("TEST3", contents[2].size())};
    std::vector<std::size_t> asked;
    MemorySink sink;
    WriteImageWithResources(stub, shapes, [&](std::size_t i, const ChunkWriter& write) {
        asked.push_back(i);
        write(contents[i].data(), contents[i].size());
    }, sink);
    // The calls follow the order in which the shapes were given, not the order of the tree.
    EXPECT_EQ(asked, (std::vector<std::size_t>{0, 2}));

    const Bytes& image = sink.bytes;
    const PeLayout layout = ReadPeLayout(image);
    EXPECT_EQ(BoundedBytes(image).U32(layout.optionalHeader + OptionalChecksumField, "checksum"),
              PeChecksum(image, layout));
    const std::vector<FoundResource> found = ReadResources(image, layout);
    ASSERT_EQ(found.size(), 3u);
    // Reading gives tree order, so TEST1 comes first although it was given second.
    EXPECT_EQ(found[0].name.Text(), "TEST1");
    EXPECT_EQ(found[1].name.Text(), "TEST2");
    // Both data entries lead to the same place in the file.
    EXPECT_EQ(found[0].fileOffset, found[1].fileOffset);
    EXPECT_EQ(found[0].size, found[1].size);
    EXPECT_EQ(ResourceBytes(image, found[0]), contents[0]);
    EXPECT_EQ(ResourceBytes(image, found[2]), contents[2]);
    const auto first = std::search(image.begin(), image.end(), contents[0].begin(), contents[0].end());
    ASSERT_NE(first, image.end());
    // A second search, from one byte past the first hit, would find another copy if the bytes had
    // been written twice.
    EXPECT_EQ(std::search(first + 1, image.end(), contents[0].begin(), contents[0].end()), image.end());
}

// A version resource as resource compilers write it: the root with a fixed
// part, one string table with two strings, and the translation.
Bytes SampleVersionInfo() {
    // A block is given as its key, the length of its value, its type with 0 for binary and 1 for
    // text, the value and its children. Four bytes are too few for a real fixed part, which a test
    // below uses to have SetFixedVersion refuse.
    VersionBlock root{u"VS_VERSION_INFO", 4, 0, {1, 2, 3, 4}, {}};
    VersionBlock strings{u"StringFileInfo", 0, 1, {}, {}};
    // The key is language 0x0407 and code page 0x04E4 in hexadecimal. The Translation value
    // further down holds the same pair as two little-endian 16-bit numbers.
    VersionBlock table{u"040704E4", 0, 1, {}, {}};
    table.children.push_back({u"CompanyName", 0, 1, {}, {}});
    table.children.push_back({u"ProductName", 0, 1, {}, {}});
    // Adding a block as a child copies it, so the strings go into the table before the table goes
    // into its parent, and the parent into the root last.
    strings.children.push_back(table);
    root.children.push_back(strings);
    root.children.push_back({u"VarFileInfo", 0, 1, {}, {{u"Translation", 4, 0, {0x07, 0x04, 0xE4, 0x04}, {}}}});
    // The strings are created empty and set here, since SetVersionString changes existing strings
    // and refuses unknown ones.
    SetVersionString(root, "CompanyName", "Brenvik");
    SetVersionString(root, "ProductName", "Server");
    return WriteVersionInfo(root);
}

TEST(VersionInfo, ReadAndWrittenAgainGivesTheSameBytes) {
    const Bytes bytes = SampleVersionInfo();
    EXPECT_EQ(WriteVersionInfo(ReadVersionInfo(bytes)), bytes);
    // The root's length field covers the whole resource, with no bytes left after it.
    EXPECT_EQ(BoundedBytes(bytes).U16(0, "length"), bytes.size());
}

TEST(VersionInfo, SetStringChangesOnlyThatString) {
    VersionBlock info = ReadVersionInfo(SampleVersionInfo());
    // Longer than the old text, so the blocks behind it move, and with characters outside ASCII
    // that take a different number of bytes in UTF-8 and UTF-16.
    SetVersionString(info, "CompanyName", "Ærø & Söhne™");
    const VersionBlock again = ReadVersionInfo(WriteVersionInfo(info));
    const std::vector<std::pair<std::string, std::string>> expected = {{"CompanyName", "Ærø & Söhne™"},
                                                                       {"ProductName", "Server"}};
    EXPECT_EQ(VersionStrings(again), expected);
    // The translation comes after the string table, so it shows that what follows the changed
    // string survives the shift.
    EXPECT_EQ(again.children[1].children[0].value, (Bytes{0x07, 0x04, 0xE4, 0x04}));
    // The same value again leaves the bytes as they are.
    const Bytes written = WriteVersionInfo(info);
    SetVersionString(info, "CompanyName", "Ærø & Söhne™");
    EXPECT_EQ(WriteVersionInfo(info), written);
}

TEST(VersionInfo, ChangesItCannotMakeAreRefused) {
    const VersionBlock sample = ReadVersionInfo(SampleVersionInfo());
    using Change = void (*)(VersionBlock&);
    // The byte C3 begins a two-byte sequence, and the parenthesis cannot continue it. The text of
    // 0xFFFF characters would take two bytes for each in UTF-16, and the value of 0x10000 bytes is
    // one too long: a block's length is stored in 16 bits.
    const std::pair<Change, const char*> cases[] = {
        {[](VersionBlock& info) { SetVersionString(info, "NoSuchKey", "x"); },
         "the version information has no string NoSuchKey"},
        {[](VersionBlock& info) { SetVersionString(info, "CompanyName", "\xC3("); },
         "the text \"\xC3(\" is not UTF-8"},
        {[](VersionBlock& info) { SetVersionString(info, "CompanyName", std::string(0xFFFF, 'x')); },
         "the version string CompanyName is too long"},
        {[](VersionBlock& info) { SetFixedVersion(info, FixedVersion::File, {1, 2, 3, 4}); },
         "the version information has no fixed version"},
        {[](VersionBlock& info) {
             info.value.assign(0x10000, 0);
             WriteVersionInfo(info);
         },
         "the version information is too long"},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, since a change may alter the block before it is refused.
        VersionBlock info = sample;
        EXPECT_EQ(FailureText([&] { c.first(info); }), c.second);
    }
}

TEST(VersionInfo, BlocksThatDoNotFitTheirParentAreRefused) {
    const Bytes bytes = SampleVersionInfo();
    VersionBlock deep{u"VS_VERSION_INFO", 0, 0, {}, {}};
    // Each pass wraps the block so far in a new one, so nine passes give ten levels. Writing them
    // works; the depth is refused when they are read.
    for (int level = 0; level < 9; ++level) {
        deep = VersionBlock{u"Block", 0, 1, {}, {deep}};
    }
    // The root's length and its value's length.
    const PatchCase cases[] = {
        {"longer than the resource", 0, 0xFFFF, "a version block's length lies outside its parent"},
        {"shorter than a header", 0, 3, "a version block's length lies outside its parent"},
        {"value past its block", 2, 0x7FFF, "a version value lies outside its block"},
    };
    for (const PatchCase& c : cases) {
        Bytes patched = bytes;
        PutU16(patched, c.offset, static_cast<std::uint16_t>(c.value));
        EXPECT_EQ(FailureText([&] { ReadVersionInfo(patched); }), c.message) << c.label;
    }
    // The first is cut to 20 bytes while its header still states the full length. The second
    // states 10 bytes, 6 of header and the two letters A and B, so the block ends before a zero
    // closes the key.
    const std::pair<Bytes, const char*> others[] = {
        {Bytes(bytes.begin(), bytes.begin() + 20), "a version block's length lies outside its parent"},
        {Bytes{10, 0, 0, 0, 0, 0, 'A', 0, 'B', 0}, "a version block's key is not terminated"},
        {WriteVersionInfo(deep), "the version information nests too deep"},
    };
    for (const auto& c : others) {
        EXPECT_EQ(FailureText([&] { ReadVersionInfo(c.first); }), c.second);
    }
}

// An icon file with the given number of images, each of three bytes: abc, bbc and so on. The count
// is stored in one byte here, so it must stay below 256.
Bytes IconFile(int images) {
    Bytes file = {0, 0, 1, 0, static_cast<std::uint8_t>(images), 0};
    // The image data begins behind the directory and its entries: with two images at 6 + 2 * 16 =
    // 38, and the second image at 41.
    const std::uint32_t first = IconDirectorySize + static_cast<std::uint32_t>(images) * IconFileEntrySize;
    for (int i = 0; i < images; ++i) {
        // Width 32, height 32, 16 colours, a reserved byte, 1 plane, 4 bits per pixel and 3 bytes
        // of data. The image's offset in the file follows and completes the 16 bytes.
        const Bytes entry = {32, 32, 16, 0, 1, 0, 4, 0, 3, 0, 0, 0};
        file.insert(file.end(), entry.begin(), entry.end());
        AppendU32(file, first + 3 * static_cast<std::uint32_t>(i));
    }
    for (int i = 0; i < images; ++i) {
        file.insert(file.end(), {static_cast<std::uint8_t>('a' + i), 'b', 'c'});
    }
    return file;
}

TEST(IconResources, TheGroupAndItsIconsAreReplacedUnderFreeNumbers) {
    // A group with one entry, whose last field is the number of its icon resource, here 1. Icon 2
    // belongs to no entry of this group and has to survive the replacement.
    Bytes oldGroup = {0, 0, 1, 0, 1, 0, 32, 32, 16, 0, 1, 0, 4, 0, 9, 0, 0, 0};
    AppendU16(oldGroup, 1);
    std::vector<Resource> resources = {
        {ResourceId::Number(ResourceTypeIcon), ResourceId::Number(1), 1031, 0, Text("old")},
        {ResourceId::Number(ResourceTypeIcon), ResourceId::Number(2), 1031, 0, Text("another group's")},
        {ResourceId::Number(ResourceTypeIconGroup), ResourceId::Name("MAINICON"), 1031, 0, oldGroup},
    };
    ReplaceIconGroup(resources, ResourceId::Name("MAINICON"), IconFile(2));
    ASSERT_EQ(resources.size(), 4u);
    // Icon 1 went with the old group, and icon 2 moved up to the front.
    EXPECT_EQ(resources[0].bytes, Text("another group's"));
    // Number 1 is free again and is reused; 2 is taken, so the second image gets 3.
    EXPECT_EQ(resources[1].name, ResourceId::Number(1));
    EXPECT_EQ(resources[1].bytes, Text("abc"));
    EXPECT_EQ(resources[2].name, ResourceId::Number(3));
    EXPECT_EQ(resources[2].bytes, Text("bbc"));
    const Bytes& group = resources[3].bytes;
    // The new group keeps the language of the one it replaces.
    EXPECT_EQ(resources[3].language, 1031);
    ASSERT_EQ(group.size(), IconDirectorySize + 2 * IconGroupEntrySize);
    // A group entry is 14 bytes: the first 12 are as in the file, and the icon's number takes the
    // place of the file offset. The low byte is enough for numbers this small.
    EXPECT_EQ(group[IconDirectorySize + 12], 1);
    EXPECT_EQ(group[IconDirectorySize + IconGroupEntrySize + 12], 3);
}

TEST(IconResources, FilesThatAreNoIconsAreRefused) {
    std::vector<Resource> resources = {
        {ResourceId::Number(ResourceTypeIconGroup), ResourceId::Name("MAINICON"), 1031, 0, Bytes(6, 0)}};
    Bytes outside = IconFile(1);
    // Offset 12 of an entry is where its image begins in the file.
    PutU32(outside, IconDirectorySize + 12, 0xFFFF);
    const Bytes whole = IconFile(1);
    // The 6-byte directory and 4 of the 16 bytes of the first entry.
    const Bytes cut(whole.begin(), whole.begin() + 10);
    const std::pair<Bytes, const char*> cases[] = {
        {Text("not an icon"), "not an icon file"},
        {IconFile(0), "the icon file holds no image"},
        {outside, "an icon image lies outside the file"},
        {cut, "an icon entry lies outside the file"},
    };
    for (const auto& c : cases) {
        // Each case starts from the same resources, whatever a failed replacement has done to its
        // list.
        std::vector<Resource> copy = resources;
        EXPECT_EQ(FailureText([&] { ReplaceIconGroup(copy, ResourceId::Name("MAINICON"), c.first); }), c.second);
    }
    std::vector<Resource> none;
    EXPECT_EQ(FailureText([&] { ReplaceIconGroup(none, ResourceId::Name("MAINICON"), IconFile(1)); }),
              "the program has no icon group MAINICON");
}

TEST(Utf16Text, RoundTripsAndRefusesWhatIsNotUtf8) {
    // The last text is one character beyond 16 bits, four bytes in UTF-8 and a surrogate pair in
    // UTF-16.
    for (const std::string text : {"", "ASCII", "Ærø", "™", "\xF0\x9F\x98\x80"}) {
        EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
    }
    // Compared with the compiler's own encoding, because a round trip alone would also pass if
    // both directions made the same mistake.
    EXPECT_EQ(Utf8ToUtf16("\xF0\x9F\x98\x80"), std::u16string(u"\U0001F600"));
    // In turn: a continuation byte without a start, a start without its continuation, a three-byte
    // sequence cut short, a slash encoded in two bytes where one suffices, a surrogate encoded as
    // a character, and a five-byte form that UTF-8 does not have.
    for (const std::string bad : {"\x80", "\xC3", "\xE2\x84", "\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80"}) {
        EXPECT_EQ(FailureText([&] { Utf8ToUtf16(bad); }), "the text \"" + bad + "\" is not UTF-8") << bad;
    }
}

// A test image with a certificate table after its last section: the
// WIN_CERTIFICATE header given, then the DER.
Bytes SignedTestImage(std::uint32_t length, std::uint16_t revision, const Bytes& der) {
    Bytes image = TestImage(WriteResourceSection({FileResource("X", Text("x"))}, TestResourceRva));
    const PeLayout layout = ReadPeLayout(image);
    // The table starts at the end of the last section, which is where its directory entry must
    // point.
    const auto table = static_cast<std::uint32_t>(image.size());
    AppendU32(image, length);
    AppendU16(image, revision);
    // Certificate type 2 is PKCS#7 signed data.
    AppendU16(image, 2);
    image.insert(image.end(), der.begin(), der.end());
    const std::uint32_t entry = layout.dataDirectories + CertificateDirectory * DataDirectorySize;
    // Unlike the other directories, this one holds a file offset and not an address in the loaded
    // image.
    PutU32(image, entry, table);
    // The directory gives the true size of the table, also when the length in the certificate's
    // header is made to differ.
    PutU32(image, entry + 4, static_cast<std::uint32_t>(image.size()) - table);
    return image;
}

TEST(Authenticode, SignaturesThatCannotBeReadAreRefused) {
    const Bytes otherOid = {0x30, 0x05, 0x06, 0x03, 0x2A, 0x03, 0x04};
    // The byte 0x85 announces a length written in five bytes, more than a 32-bit number holds.
    const Bytes longLength = {0x30, 0x85, 0x01, 0x02, 0x03, 0x04, 0x05};
    // The sequence claims 16 bytes of content, and one follows.
    const Bytes pastEnd = {0x30, 0x10, 0x06};
    struct Case {
        const char* label;
        Bytes image;
        const char* message;
    };
    // The lengths that fit count the 8 bytes of the header and the DER: 8 + 7 = 15 and 8 + 3 = 11.
    // In the first case 4 is less than the header itself.
    const Case cases[] = {
        {"length shorter than the header", SignedTestImage(4, 0x0200, {}),
         "the signature cannot be read: the first certificate's length"},
        {"another revision", SignedTestImage(8, 0x0100, {}),
         "the signature cannot be read: the first certificate is not a PKCS#7 signature"},
        {"no DER", SignedTestImage(8, 0x0200, {}), "the signature cannot be read: no ContentInfo"},
        {"a length of five bytes", SignedTestImage(15, 0x0200, longLength),
         "the signature cannot be read: the length of ContentInfo"},
        {"an element past its container", SignedTestImage(11, 0x0200, pastEnd),
         "the signature cannot be read: ContentInfo runs past its container"},
        {"another content type", SignedTestImage(15, 0x0200, otherOid),
         "the signature cannot be read: it is not SignedData"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureText([&] { ReadSignedImageDigest(c.image, ReadPeLayout(c.image)); }), c.message) << c.label;
    }
}

TEST(Authenticode, CertificateTableOutsideTheFileIsRefused) {
    Bytes image = SignedTestImage(8, 0x0200, {});
    const PeLayout layout = ReadPeLayout(image);
    // Only the offset is changed, after the layout was read; the layout gives the place of the
    // directories, and the expected message shows that the entry is read from the image itself.
    PutU32(image, layout.dataDirectories + CertificateDirectory * DataDirectorySize, 0x7FFFFFFF);
    // The digest of a signed image leaves out the certificate table, so the table's place has to
    // be checked before the bytes around it are hashed.
    EXPECT_EQ(FailureText([&] { ImageSha256(image, layout); }),
              "the certificate table lies inside the headers or outside the file");
}

}  // namespace
