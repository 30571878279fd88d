#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The version resource, a tree of blocks, each on a 4-byte boundary:
//
//   offset  size  field
//   ------  ----  -------------------------------------------------------
//        0     2  length of the block, its children included
//        2     2  length of the value: in UTF-16 units for text, else bytes
//        4     2  type: 1 text, 0 binary
//        6     -  key, UTF-16, zero-terminated; padding to 4
//        -     -  value; padding to 4
//        -     -  children, to the block's length
//
//   VS_VERSION_INFO (value: VS_FIXEDFILEINFO)
//     StringFileInfo
//       040704E4 (language and code page)
//         CompanyName = "...", FileDescription = "...", ...
//     VarFileInfo
//       Translation (value: language, code page)
struct VersionBlock {
    std::u16string key;
    std::uint16_t valueLength = 0;
    std::uint16_t type = 0;
    std::vector<std::uint8_t> value;
    std::vector<VersionBlock> children;
};

// Reads the version resource; every length is checked against the block
// that holds it. Raises EImageError when the bytes are not such a tree.
VersionBlock ReadVersionInfo(const std::vector<std::uint8_t>& bytes);

// The bytes of the tree; a tree read by ReadVersionInfo gives back its bytes.
std::vector<std::uint8_t> WriteVersionInfo(const VersionBlock& root);

// The strings of every string table, as "key=value" pairs in UTF-8, in file
// order.
std::vector<std::pair<std::string, std::string>> VersionStrings(const VersionBlock& root);

// The fixed file or product version of the root block's VS_FIXEDFILEINFO
// value (signature 0xFEEF04BD, structure version, then the file version's
// high and low 32 bits at +8 and +12, the product version's at +16 and
// +20): four 16-bit numbers, most significant first. Raises EImageError
// when the root holds no such value.
enum class FixedVersion { File, Product };
void SetFixedVersion(VersionBlock& root, FixedVersion which, const std::array<std::uint16_t, 4>& numbers);

// Sets the string key in every string table to value (UTF-8). A string that
// already holds the value is left as its bytes are. Raises EImageError when
// no table has the key.
void SetVersionString(VersionBlock& root, const std::string& key, const std::string& value);
