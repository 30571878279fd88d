/*
 * Packs one file as a header followed by the encoded payload. The size is taken first because the
 * header, written before the encoder runs, already holds it. The encoder pulls input and pushes
 * output through two callbacks; the read callback and a final probe check that the input still has
 * that size.
 */
#include "pack_file.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "file_access_errors.h"
#include "hzl_container.h"
#include "pack_errors.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The input's size, found before any byte is read.
std::size_t InputSize(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
        throw CannotRead(path, error.message());
    }
    // Compared at full width, before the narrowing below and the header's 32-bit cast could drop
    // high bits.
    if (size > static_cast<std::uintmax_t>(MaxPackSize)) {
        throw TooLarge(path);
    }
    return static_cast<std::size_t>(size);
}

}  // namespace

void PackFile(const std::string& inputPath, const OutputPath& output, const EncodeProgress& progress,
              EncodeEffort effort, int threads) {
    const std::size_t size = InputSize(inputPath);
    File input(std::fopen(inputPath.c_str(), "rb"));
    if (!input) {
        throw CannotRead(inputPath, LastSystemError());
    }
    // A file that changes size while it is read would be packed with the
    // wrong expanded size.
    const auto read = [&](std::uint8_t* bytes, std::size_t count) {
        if (std::fread(bytes, 1, count, input.get()) != count) {
            throw std::ferror(input.get()) ? CannotRead(inputPath, LastSystemError()) : InputChanged(inputPath);
        }
    };

    OutputFile file(output);
    const auto write = [&](const std::uint8_t* bytes, std::size_t count) { file.Write(bytes, count); };
    std::uint8_t header[HzlHeaderSize];
    WriteHzlHeader(header, static_cast<std::uint32_t>(size));
    write(header, sizeof header);
    LzhEncode(size, read, write, progress, effort, threads);
    // One byte beyond the expected size means the input grew. EOF comes back for a read error too,
    // hence the check below.
    if (std::fgetc(input.get()) != EOF) {
        throw InputChanged(inputPath);
    }
    if (std::ferror(input.get())) {
        throw CannotRead(inputPath, LastSystemError());
    }
    file.Close();
}
