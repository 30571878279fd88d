// hzl: the packager's command-line tool for "!HZL" compressed payload files.
#include <cstdint>
#include <cstdio>
#include <string>

#include "exception.h"
#include "expand_errors.h"
#include "hzl_container.h"
#include "file_commands.h"

namespace {

constexpr int ExitOk = 0;
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

constexpr const char* UsageText =
    "usage: hzl expand IN OUT   expand the compressed file IN into OUT\n"
    "       hzl pack [--fast] IN OUT\n"
    "                           compress the file IN into OUT; --fast: about\n"
    "                           twice as fast, a little larger\n"
    "       hzl info IN         show the header of the compressed file IN\n";

int Usage() {
    std::fputs(UsageText, stderr);
    return ExitUsage;
}

int Fail(const Exception& failure) {
    std::fprintf(stderr, "hzl: %s\n", failure.Message().c_str());
    return ExitFailure;
}

// The signature as text, with bytes outside printable ASCII in hex.
std::string ShowSignature(const std::uint8_t* bytes) {
    std::string text;
    for (int i = 0; i < HzlSignatureSize; ++i) {
        if (bytes[i] >= 0x20 && bytes[i] < 0x7F) {
            text += static_cast<char>(bytes[i]);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", bytes[i]);
            text += hex;
        }
    }
    return text;
}

int Info(const std::string& inputPath) {
    std::FILE* file = std::fopen(inputPath.c_str(), "rb");
    if (file == nullptr) {
        return Fail(InputNotFound(inputPath));
    }
    std::uint8_t header[HzlHeaderSize] = {};
    const std::size_t got = std::fread(header, 1, sizeof header, file);
    long fileSize = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        fileSize = std::ftell(file);
    }
    std::fclose(file);
    if (got != sizeof header || fileSize < 0) {
        return Fail(ErrorReadingFrom(inputPath));
    }
    if (ReadLe32(header + HzlSignatureOffset) != HzlSignature) {
        return Fail(NotACompressedFile(inputPath));
    }
    const auto expandedSize = static_cast<std::int32_t>(ReadLe32(header + HzlExpandedSizeOffset));
    if (expandedSize < 0) {
        return Fail(BadExpandedSize(inputPath));
    }
    const long streamSize = fileSize - HzlHeaderSize;
    std::printf("signature:     %s\n", ShowSignature(header + HzlSignatureOffset).c_str());
    std::printf("expanded size: %ld\n", static_cast<long>(expandedSize));
    std::printf("stream size:   %ld\n", streamSize);
    if (expandedSize > 0) {
        std::printf("ratio:         %.1f%%\n", 100.0 * static_cast<double>(streamSize) / expandedSize);
    } else {
        std::printf("ratio:         -\n");
    }
    return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "expand" && argc == 4) {
        return ExpandCommand(argv[2], argv[3]);
    }
    if (command == "pack") {
        const bool fast = argc > 2 && std::string(argv[2]) == "--fast";
        const int first = fast ? 3 : 2;
        if (argc == first + 2) {
            return PackCommand(argv[first], argv[first + 1], fast ? EncodeEffort::Fast : EncodeEffort::Best);
        }
    }
    if (command == "info" && argc == 3) {
        return Info(argv[2]);
    }
    return Usage();
}
