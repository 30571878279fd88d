#include "whole_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <memory>

#include "hzl_errors.h"
#include "staged_output.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

std::string SystemReason() {
    return std::strerror(errno);
}

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        throw CannotReadFile(path, SystemReason());
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    if (std::ferror(file.get())) {
        throw CannotReadFile(path, SystemReason());
    }
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, KeepPermissions keep) {
    StagedOutput output(path);
    {
        File file(std::fopen(output.TemporaryPath().c_str(), "wb"), std::fclose);
        if (!file) {
            throw CannotWriteFile(path, SystemReason());
        }
        if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
            throw CannotWriteFile(path, SystemReason());
        }
        if (std::fclose(file.release()) != 0) {
            throw CannotWriteFile(path, SystemReason());
        }
    }
    std::error_code error;
    const std::filesystem::file_status older = std::filesystem::status(path, error);
    if (keep == KeepPermissions::Yes && std::filesystem::is_regular_file(older)) {
        std::filesystem::permissions(output.TemporaryPath(), older.permissions(), error);
        if (error) {
            throw CannotWriteFile(path, error.message());
        }
    }
    output.Commit();
}
