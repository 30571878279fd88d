/*
 * Parses a version resource into a tree of nested blocks, edits values in that tree and serialises
 * it again. ReadBlock and WriteBlock recurse over the same layout: a header, a zero-terminated
 * UTF-16 key, a value and child blocks, the last two on 4-byte boundaries. Block lengths are
 * recomputed on writing, but valueLength is written as stored, so code that resizes a value must
 * update it too.
 */
#include "version_info.h"

#include "bounded_bytes.h"
#include "image_errors.h"
#include "utf16_text.h"

namespace {

// Three 16-bit fields: the block's length, its value's length and its type.
constexpr std::uint32_t BlockHeaderSize = 6;
constexpr std::uint16_t TextValue = 1;
// Bounds the recursion on nested input; the root is depth 0, so nine levels are accepted.
constexpr int MaxDepth = 8;

// Reads the block at `at`, which must end by `end`, and then its children within its own end.
// Alignment is counted from the start of the bytes, not of the block.
VersionBlock ReadBlock(const BoundedBytes& bytes, std::uint32_t at, std::uint32_t end, int depth) {
    if (depth > MaxDepth) {
        throw VersionNestsTooDeep();
    }
    const std::uint16_t length = bytes.U16(at, "a version block");
    // The minimum length also guarantees that the parent's loop over its children moves forward.
    if (length < BlockHeaderSize || std::uint64_t{at} + length > end) {
        throw VersionBlockOutsideParent();
    }
    const std::uint32_t blockEnd = at + length;
    VersionBlock block;
    block.valueLength = bytes.U16(at + 2, "a version block");
    block.type = bytes.U16(at + 4, "a version block");
    std::uint32_t next = at + BlockHeaderSize;
    for (;;) {
        if (next + 2 > blockEnd) {
            throw VersionKeyNotTerminated();
        }
        const std::uint16_t unit = bytes.U16(next, "a version block's key");
        next += 2;
        if (unit == 0) {
            break;
        }
        block.key += static_cast<char16_t>(unit);
    }
    next = static_cast<std::uint32_t>(AlignUp(next, 4));
    // A text value's length counts UTF-16 units, any other's counts bytes: 5 means 10 bytes for
    // text.
    std::uint32_t valueSize = block.type == TextValue ? 2u * block.valueLength : block.valueLength;
    // Compilers differ in whether a text's length counts its terminator; the
    // value never reaches past its block.
    if (next >= blockEnd) {
        // Aligning after the key can step past the end of a block that has no value, so this case
        // must come before the subtraction below, which would wrap.
        valueSize = 0;
    } else if (valueSize > blockEnd - next) {
        throw VersionValueOutsideBlock();
    }
    block.value.assign(bytes.Data() + next, bytes.Data() + next + valueSize);
    next = static_cast<std::uint32_t>(AlignUp(next + valueSize, 4));
    while (next < blockEnd) {
        block.children.push_back(ReadBlock(bytes, next, blockEnd, depth + 1));
        // The tree doesn't keep a block's length, so it is read again from the bytes, already
        // checked by the call above.
        const std::uint16_t childLength = bytes.U16(next, "a version block");
        next = static_cast<std::uint32_t>(AlignUp(next + childLength, 4));
    }
    return block;
}

// The padding before a block falls outside its own length but inside its parent's, because each
// length is measured from that block's start to the end of its last child.
void WriteBlock(const VersionBlock& block, std::vector<std::uint8_t>& out) {
    PadTo(out, 4);
    const std::size_t start = out.size();
    // A placeholder for the length, filled in once the children are written.
    AppendU16(out, 0);
    AppendU16(out, block.valueLength);
    AppendU16(out, block.type);
    for (char16_t unit : block.key) {
        AppendU16(out, static_cast<std::uint16_t>(unit));
    }
    AppendU16(out, 0);
    // A block with neither value nor children ends right at its key's terminator, without padding.
    if (!block.value.empty() || !block.children.empty()) {
        PadTo(out, 4);
    }
    out.insert(out.end(), block.value.begin(), block.value.end());
    for (const VersionBlock& child : block.children) {
        WriteBlock(child, out);
    }
    if (out.size() - start > 0xFFFF) {
        throw VersionInfoTooLong();
    }
    PutU16(out, start, static_cast<std::uint16_t>(out.size() - start));
}

// The text of a string's value, without its terminator.
std::u16string TextOf(const VersionBlock& block) {
    std::u16string text;
    // Units are little-endian; an odd last byte is ignored, and reading stops at the first zero
    // unit.
    for (std::size_t i = 0; i + 1 < block.value.size(); i += 2) {
        const auto unit = static_cast<char16_t>(block.value[i] | block.value[i + 1] << 8);
        if (unit == 0) {
            break;
        }
        text += unit;
    }
    return text;
}

// Block is deduced as const or not, so one walk serves both reading and editing. Children of the
// root under another key are skipped.
template <typename Block, typename Visit>
void ForEachString(Block& root, Visit visit) {
    for (auto& info : root.children) {
        if (info.key != u"StringFileInfo") {
            continue;
        }
        for (auto& table : info.children) {
            for (auto& string : table.children) {
                visit(string);
            }
        }
    }
}

}  // namespace

// The root must start at offset 0; bytes after its stated length are not read.
VersionBlock ReadVersionInfo(const std::vector<std::uint8_t>& bytes) {
    const BoundedBytes bounded(bytes);
    return ReadBlock(bounded, 0, static_cast<std::uint32_t>(bytes.size()), 0);
}

std::vector<std::uint8_t> WriteVersionInfo(const VersionBlock& root) {
    std::vector<std::uint8_t> out;
    WriteBlock(root, out);
    return out;
}

// A key that occurs in several tables is listed once for each.
std::vector<std::pair<std::string, std::string>> VersionStrings(const VersionBlock& root) {
    std::vector<std::pair<std::string, std::string>> strings;
    ForEachString(root, [&](const VersionBlock& string) {
        strings.emplace_back(Utf16ToUtf8(string.key), Utf16ToUtf8(TextOf(string)));
    });
    return strings;
}

void SetFixedVersion(VersionBlock& root, FixedVersion which, const std::array<std::uint16_t, 4>& numbers) {
    constexpr std::uint32_t FixedSignature = 0xFEEF04BD;
    constexpr std::size_t FixedInfoSize = 52;
    const BoundedBytes value(root.value);
    if (root.value.size() < FixedInfoSize || value.U32(0, "the fixed version information") != FixedSignature) {
        throw NoFixedVersion();
    }
    const std::size_t at = which == FixedVersion::File ? 8 : 16;
    PutU32(root.value, at, static_cast<std::uint32_t>(numbers[0]) << 16 | numbers[1]);
    PutU32(root.value, at + 4, static_cast<std::uint32_t>(numbers[2]) << 16 | numbers[3]);
}

// Replaces the value in every table that has the key, and raises an error when none does; it does
// not add strings. Both texts are converted first, so invalid UTF-8 raises before the tree
// changes.
void SetVersionString(VersionBlock& root, const std::string& key, const std::string& value) {
    const std::u16string wantedKey = Utf8ToUtf16(key);
    const std::u16string text = Utf8ToUtf16(value);
    bool found = false;
    ForEachString(root, [&](VersionBlock& string) {
        if (string.key != wantedKey) {
            return;
        }
        found = true;
        // An equal text leaves the block untouched, including whether its length counted the
        // terminator.
        if (TextOf(string) == text) {
            return;
        }
        if (text.size() + 1 > 0xFFFF) {
            throw VersionStringTooLong(key);
        }
        string.type = TextValue;
        // Counted in units with the terminator, as ReadBlock expects for text: "abc" gives 4, for
        // 8 bytes of value.
        string.valueLength = static_cast<std::uint16_t>(text.size() + 1);
        string.value.clear();
        for (char16_t unit : text + u'\0') {
            AppendU16(string.value, static_cast<std::uint16_t>(unit));
        }
    });
    if (!found) {
        throw NoVersionString(key);
    }
}
