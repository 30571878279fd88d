// hzl: the packager's command-line tool for "!HZL" compressed payload files
// and for the launchers that carry them.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "exception.h"
#include "exit_codes.h"
#include "expand_errors.h"
#include "hzl_container.h"
#include "argument_text.h"
#include "build_command.h"
#include "file_commands.h"
#include "launcher_commands.h"

namespace {

constexpr char Version[] = HZL_VERSION;

constexpr const char* UsageText =
    "usage: hzl expand IN OUT   expand the compressed file IN into OUT\n"
    "       hzl pack [--fast] [--threads N] IN OUT\n"
    "                           compress the file IN into OUT; --fast: about\n"
    "                           twice as fast, a little larger; --threads: on N\n"
    "                           threads (default: the cores), the same output\n"
    "       hzl info IN         show the header of the compressed file IN\n"
    "       hzl build [OPTIONS] SET_DIR OUT.exe\n"
    "                           write the launcher OUT.exe with the installation\n"
    "                           set in SET_DIR, from the prebuilt launcher stub\n"
    "         --stub PATH       the stub (default: beside hzl, or in the build)\n"
    "         --icon FILE.ico   the launcher's icon (default: the stub's)\n"
    "         --company TEXT, --product-name TEXT, --internal-name TEXT,\n"
    "         --copyright TEXT, --trademarks TEXT\n"
    "                           version strings (default: the stub's)\n"
    "       hzl list LAUNCHER   show the payload, version strings, signature\n"
    "                           and SHA-256 of a built launcher\n"
    "       hzl unpack [--expand] LAUNCHER DIR\n"
    "                           write the launcher's payload files into DIR;\n"
    "                           --expand: the expanded files too\n"
    "       hzl --help          show this text\n"
    "       hzl --version       show the version\n";

int Usage() {
    std::fputs(UsageText, stderr);
    return ExitUsage;
}

// A thread count of hzl pack: a whole number from 1 on, all digits.
bool ParseThreads(const char* text, int& threads) {
    long value = 0;
    for (const char* digit = text; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9' || value > 1000000) {
            return false;
        }
        value = value * 10 + (*digit - '0');
    }
    threads = static_cast<int>(value);
    return *text != '\0' && value >= 1;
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
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(inputPath.c_str(), "rb"), std::fclose);
    if (!file) {
        return Fail(InputNotFound(inputPath));
    }
    // The header's fields, read one by one as the expansion reads them.
    constexpr std::size_t FieldSize = 4;
    std::uint8_t header[HzlHeaderSize] = {};
    std::size_t got = 0;
    const auto readField = [&] {
        if (std::fread(header + got, 1, FieldSize, file.get()) != FieldSize) {
            throw ErrorReadingFrom(inputPath);
        }
        got += FieldSize;
        return ReadLe32(header + got - FieldSize);
    };
    std::int32_t expandedSize = 0;
    long fileSize = -1;
    try {
        expandedSize = ReadHzlHeader(readField, inputPath);
        if (std::fseek(file.get(), 0, SEEK_END) == 0) {
            fileSize = std::ftell(file.get());
        }
        if (fileSize < 0) {
            throw ErrorReadingFrom(inputPath);
        }
    } catch (const Exception& failure) {
        return Fail(failure);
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

// The version string that each option of hzl build sets.
constexpr std::pair<const char*, const char*> VersionOptions[] = {
    {"--company", "CompanyName"},         {"--product-name", "ProductName"},
    {"--internal-name", "InternalName"},  {"--copyright", "LegalCopyright"},
    {"--trademarks", "LegalTrademarks"},
};

// hzl build [OPTIONS] SET_DIR OUT.exe; options and their values come in
// pairs before the two paths.
int Build(int argc, char** argv) {
    BuildRequest request;
    int next = 2;
    for (; next + 2 < argc && std::string(argv[next]).rfind("--", 0) == 0; next += 2) {
        const std::string option = argv[next];
        const std::string value = ArgumentAsUtf8(argv, next + 1);
        if (option == "--stub") {
            request.stubPath = value;
        } else if (option == "--icon") {
            request.iconPath = value;
        } else {
            const auto* known = std::find_if(std::begin(VersionOptions), std::end(VersionOptions),
                                             [&](const auto& pair) { return option == pair.first; });
            if (known == std::end(VersionOptions)) {
                return Usage();
            }
            request.versionStrings.emplace_back(known->second, value);
        }
    }
    if (argc != next + 2) {
        return Usage();
    }
    request.setFolder = argv[next];
    request.outputPath = argv[next + 1];
    return BuildCommand(request);
}

int Run(int argc, char** argv) {
    if (argc < 2) {
        return Usage();
    }
    const std::string command = argv[1];
    if (command == "--help" && argc == 2) {
        std::fputs(UsageText, stdout);
        return ExitOk;
    }
    if (command == "--version" && argc == 2) {
        std::printf("hzl %s\n", Version);
        return ExitOk;
    }
    if (command == "expand" && argc == 4) {
        return ExpandCommand(argv[2], argv[3]);
    }
    if (command == "pack") {
        // Options, in any order, before the two paths.
        EncodeEffort effort = EncodeEffort::Best;
        int threads = 0;
        int first = 2;
        for (; first < argc && std::string(argv[first]).rfind("--", 0) == 0; ++first) {
            const std::string option = argv[first];
            if (option == "--fast") {
                effort = EncodeEffort::Fast;
            } else if (option == "--threads" && first + 1 < argc && ParseThreads(argv[first + 1], threads)) {
                ++first;
            } else {
                return Usage();
            }
        }
        if (argc == first + 2) {
            return PackCommand(argv[first], argv[first + 1], effort, threads);
        }
    }
    if (command == "info" && argc == 3) {
        return Info(argv[2]);
    }
    if (command == "build") {
        return Build(argc, argv);
    }
    if (command == "list" && argc == 3) {
        return ListCommand(argv[2]);
    }
    if (command == "unpack") {
        const bool expand = argc > 2 && std::string(argv[2]) == "--expand";
        const int first = expand ? 3 : 2;
        if (argc == first + 2) {
            return UnpackCommand(argv[first], argv[first + 1], expand);
        }
    }
    return Usage();
}

}  // namespace

// The commands report their own failures; what reaches here is a failure of
// the machine rather than of the files, such as memory that runs out while
// packing, or a thread that cannot be started. The staged outputs have
// been deleted by then.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("hzl: out of memory\n", stderr);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "hzl: %s\n", failure.what());
    }
    return ExitFailure;
}
