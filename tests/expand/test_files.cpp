/*
 * Gives the tests their input bytes and scratch space. Files are read and written whole as byte
 * vectors, and Container builds a header and stream in memory. A TempFolder owns its directory
 * from construction to destruction, with File naming paths inside it and Names listing what is
 * there.
 */
#include "test_files.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

#include "crc32.h"
#include "hzl_container.h"

std::string FixturePath(const std::string& name) {
    return (std::filesystem::path(FIXTURE_DIR) / name).string();
}

Bytes ReadBytes(const std::string& path) {
    // A file that can't be opened yields an empty vector, just as an empty file does.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

bool FileExists(const std::string& path) {
    // With an error code, a failed lookup returns false instead of throwing.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

std::uint32_t Crc32(const Bytes& bytes) {
    return Crc32Update(Crc32Start, bytes.data(), bytes.size());
}

Bytes Container(std::int32_t expandedSize, const Bytes& stream) {
    Bytes file(HzlHeaderSize + stream.size());
    // The cast below lets tests pass negative sizes: -1 becomes 0xFFFFFFFF.
    WriteHzlHeader(file.data(), static_cast<std::uint32_t>(expandedSize));
    std::copy(stream.begin(), stream.end(), file.begin() + HzlHeaderSize);
    return file;
}

TempFolder::TempFolder() {
    std::random_device seed;
    path_ = std::filesystem::temp_directory_path() / ("expand-test-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder() {
    // Taking the error here keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(path_, error);
}

std::string TempFolder::File(const std::string& name) const {
    return (path_ / name).string();
}

std::vector<std::string> TempFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so sorting makes the lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}
