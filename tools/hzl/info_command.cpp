/*
 * Prints the header of a compressed payload file without expanding its stream. The header is read
 * through ReadHzlHeader with a callback that also keeps the raw bytes, so the signature can be
 * shown as it stands in the file. The stream size is not read from the header but worked out from
 * the file's length. Failures are thrown, and all of them come before the first line is printed.
 */
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "commands.h"
#include "expand_errors.h"
#include "hzl_container.h"

namespace {

// The signature as text, with bytes outside printable ASCII in hex.
std::string ShowSignature(const std::uint8_t* bytes) {
    std::string text;
    for (int i = 0; i < HzlSignatureSize; ++i) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
            text += static_cast<char>(bytes[i]);
        } else {
            // Room for a backslash, an x, two digits and the closing zero; the byte 0x01 shows as
            // \x01.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i]);
            text += hex;
        }
    }
    return text;
}

}  // namespace

void InfoCommand(const Arguments& arguments) {
    const std::string inputPath = Operands(arguments, 1, 1)[0].path;
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(inputPath.c_str(), "rb"), std::fclose);
    if (!file) {
        throw InputNotFound(inputPath);
    }
    // The header's fields, read one by one as the expansion reads them.
    constexpr std::size_t FieldSize = 4;
    std::uint8_t header[HzlHeaderSize] = {};
    std::size_t got = 0;
    // Each call reads the next four bytes into header and returns them as a number. A short read
    // throws, so got counts only whole fields.
    const auto readField = [&] {
        if (std::fread(header + got, 1, FieldSize, file.get()) != FieldSize) {
            throw ErrorReadingFrom(inputPath);
        }
        got += FieldSize;
        return ReadLe32(header + got - FieldSize);
    };
    const std::int32_t expandedSize = ReadHzlHeader(readField, inputPath);
    // Stays -1 when the seek fails, and ftell gives -1 too on failure, so one test below covers
    // both.
    long fileSize = -1;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        fileSize = std::ftell(file.get());
    }
    if (fileSize < 0) {
        throw ErrorReadingFrom(inputPath);
    }
    const long streamSize = fileSize - HzlHeaderSize;
    std::printf("signature:     %s\n", ShowSignature(header + HzlSignatureOffset).c_str());
    std::printf("expanded size: %ld\n", static_cast<long>(expandedSize));
    std::printf("stream size:   %ld\n", streamSize);
    // An empty expansion has no ratio, and the test avoids dividing by zero. A stream of 300 bytes
    // for 1000 expanded ones prints 30.0%.
    if (expandedSize > 0) {
        std::printf("ratio:         %.1f%%\n", 100.0 * static_cast<double>(streamSize) / expandedSize);
    } else {
        std::printf("ratio:         -\n");
    }
}
