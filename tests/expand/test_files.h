#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// Path of a committed -lh1- fixture.
std::string FixturePath(const std::string& name);

Bytes ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const Bytes& bytes);
bool FileExists(const std::string& path);
std::uint32_t Crc32(const Bytes& bytes);

// A compressed payload file: the signature, the given expanded size, then
// the stream bytes.
Bytes Container(std::int32_t expandedSize, const Bytes& stream);

// A fresh, empty folder for one test, removed again with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const;
    // The names of the entries in the folder, sorted.
    std::vector<std::string> Names() const;

private:
    std::filesystem::path path_;
};
