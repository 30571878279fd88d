// hzl: the packager's command-line tool for "!HZL" compressed payload files
// and for the launchers that carry them.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "argument_text.h"
#include "build_command.h"
#include "command_line.h"
#include "exception.h"
#include "exit_codes.h"
#include "expand_errors.h"
#include "file_commands.h"
#include "hzl_container.h"
#include "image_errors.h"
#include "launcher_commands.h"
#include "payload_rows.h"
#include "utf16_text.h"

namespace {

constexpr char Version[] = HZL_VERSION;

constexpr char ExitCodesText[] =
    "exit codes: 0 success; 1 failure, with the message on stderr; 2 a usage error\n";

constexpr char OutputText[] =
    "OUT is written under a temporary name beside it and renamed into place when\n"
    "complete: a failure leaves no partial file, and a file already under the\n"
    "name stays as it was until the new one replaces it.\n";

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

// The operands after the options, exactly count of them (or between least
// and count).
void RequireOperands(const char* command, const Arguments& operands, std::size_t least, std::size_t most) {
    if (operands.size() < least) {
        throw UsageError{command, least - operands.size() == 1 && most == least
                                      ? "one more argument is needed"
                                      : "expected " + std::to_string(least) +
                                            (most > least ? " or " + std::to_string(most) : "") + " arguments"};
    }
    if (operands.size() > most) {
        throw UsageError{command, "too many arguments (from \"" + operands[most].path + "\" on)"};
    }
}

// Splits arguments into the flags given (each one of flags) and the
// operands; an argument that starts with "--" and is no flag is refused.
Arguments Operands(const char* command, const Arguments& arguments, std::initializer_list<const char*> flags,
                   std::vector<std::string>& given) {
    Arguments operands;
    for (const Argument& argument : arguments) {
        if (argument.path.rfind("--", 0) == 0 && operands.empty()) {
            if (std::find_if(flags.begin(), flags.end(), [&](const char* f) { return argument.path == f; }) ==
                flags.end()) {
                throw UsageError{command, "unknown option " + argument.path};
            }
            given.push_back(argument.path);
        } else {
            operands.push_back(argument);
        }
    }
    return operands;
}

bool Has(const std::vector<std::string>& given, const char* flag) {
    return std::find(given.begin(), given.end(), flag) != given.end();
}

int RunExpand(const Arguments& arguments) {
    std::vector<std::string> flags;
    const Arguments operands = Operands("expand", arguments, {}, flags);
    RequireOperands("expand", operands, 2, 2);
    return ExpandCommand(operands[0].path, operands[1].path);
}

// A thread count of hzl pack: a whole number from 1 on, all digits.
bool ParseThreads(const std::string& text, int& threads) {
    long value = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9' || value > 1000000) {
            return false;
        }
        value = value * 10 + (digit - '0');
    }
    threads = static_cast<int>(value);
    return !text.empty() && value >= 1;
}

// hzl pack's options are read here and nowhere else; its help below names
// them.
int RunPack(const Arguments& arguments) {
    EncodeEffort effort = EncodeEffort::Best;
    int threads = 0;
    std::size_t next = 0;
    for (; next < arguments.size() && arguments[next].path.rfind("--", 0) == 0; ++next) {
        const std::string& option = arguments[next].path;
        if (option == "--fast") {
            effort = EncodeEffort::Fast;
        } else if (option == "--threads") {
            if (next + 1 >= arguments.size()) {
                throw UsageError{"pack", "--threads needs a value"};
            }
            if (!ParseThreads(arguments[++next].path, threads)) {
                throw UsageError{"pack", "--threads takes a whole number from 1 on, not \"" +
                                             arguments[next].path + "\""};
            }
        } else {
            throw UsageError{"pack", "unknown option " + option};
        }
    }
    const Arguments operands(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    RequireOperands("pack", operands, 2, 2);
    return PackCommand(operands[0].path, operands[1].path, effort, threads);
}

int RunInfo(const Arguments& arguments) {
    std::vector<std::string> flags;
    const Arguments operands = Operands("info", arguments, {}, flags);
    RequireOperands("info", operands, 1, 1);
    return Info(operands[0].path);
}

int RunList(const Arguments& arguments) {
    std::vector<std::string> flags;
    const Arguments operands = Operands("list", arguments, {}, flags);
    RequireOperands("list", operands, 1, 1);
    return ListCommand(operands[0].path);
}

int RunVerify(const Arguments& arguments) {
    std::vector<std::string> flags;
    const Arguments operands = Operands("verify", arguments, {}, flags);
    RequireOperands("verify", operands, 1, 2);
    return VerifyCommand(operands[0].path, operands.size() == 2 ? operands[1].path : "");
}

int RunUnpack(const Arguments& arguments) {
    std::vector<std::string> flags;
    const Arguments operands = Operands("unpack", arguments, {"--expand"}, flags);
    RequireOperands("unpack", operands, 2, 2);
    return UnpackCommand(operands[0].path, operands[1].path, Has(flags, "--expand"));
}

// The version string that each option of hzl build sets.
constexpr std::pair<const char*, const char*> VersionStringOptions[] = {
    {"--company", "CompanyName"},
    {"--product-name", "ProductName"},
    {"--internal-name", "InternalName"},
    {"--copyright", "LegalCopyright"},
    {"--trademarks", "LegalTrademarks"},
    {"--file-description", "FileDescription"},
    {"--original-filename", "OriginalFilename"},
    {"--comments", "Comments"},
};

// The longest version string: the version information is at most 65535
// bytes, and the stub's own strings take some of that.
constexpr std::size_t MaxVersionText = 4096;

// Why text cannot be a version string, or empty when it can: it must be
// UTF-8 and, as UTF-16, not longer than MaxVersionText.
std::string VersionTextFault(const std::string& text) {
    std::size_t units = 0;
    try {
        units = Utf8ToUtf16(text).size();
    } catch (const EImageError&) {
        return "not UTF-8 text";
    }
    if (units > MaxVersionText) {
        return "longer than " + std::to_string(MaxVersionText) + " characters";
    }
    return "";
}

// "1.2.3.4": one to four numbers from 0 to 65535, the missing ones 0,
// followed by nothing or by a blank and any text.
std::array<std::uint16_t, 4> VersionNumbers(const std::string& option, const std::string& text) {
    std::array<std::uint16_t, 4> numbers{};
    std::size_t at = 0;
    for (std::size_t n = 0; n < numbers.size(); ++n) {
        std::size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 6) {
            ++end;
        }
        const bool more = end < text.size() && text[end] == '.';
        if (end == at || std::stoul(text.substr(at, end - at)) > 0xFFFF ||
            (!more && end < text.size() && text[end] != ' ')) {
            throw UsageError{"build", option + " \"" + text +
                                          "\": give one to four numbers from 0 to 65535, as 1.2.3.4"};
        }
        numbers[n] = static_cast<std::uint16_t>(std::stoul(text.substr(at, end - at)));
        at = end + 1;
        if (!more) {
            break;
        }
        if (n + 1 == numbers.size()) {
            throw UsageError{"build", option + " \"" + text + "\": more than four numbers"};
        }
    }
    return numbers;
}

// hzl build [OPTIONS] SET_DIR OUT: each option takes a value and comes
// before the two paths.
int RunBuild(const Arguments& arguments) {
    BuildRequest request;
    std::size_t next = 0;
    for (; next < arguments.size() && arguments[next].path.rfind("--", 0) == 0; next += 2) {
        const std::string option = arguments[next].path;
        const auto* known = std::find_if(std::begin(VersionStringOptions), std::end(VersionStringOptions),
                                         [&](const auto& pair) { return option == pair.first; });
        const bool isVersion = option == "--file-version" || option == "--product-version";
        if (option != "--stub" && option != "--icon" && !isVersion && known == std::end(VersionStringOptions)) {
            throw UsageError{"build", "unknown option " + option};
        }
        if (next + 1 >= arguments.size()) {
            throw UsageError{"build", option + " needs a value"};
        }
        const Argument& value = arguments[next + 1];
        if (option == "--stub") {
            request.stubPath = value.path;
            continue;
        }
        if (option == "--icon") {
            request.iconPath = value.path;
            continue;
        }
        const std::string fault = VersionTextFault(value.text);
        if (!fault.empty()) {
            throw UsageError{"build", option + ": the value is " + fault};
        }
        if (option == "--file-version") {
            request.fileVersion = VersionNumbers(option, value.text);
            request.versionStrings.emplace_back("FileVersion", value.text);
        } else if (option == "--product-version") {
            request.productVersion = VersionNumbers(option, value.text);
            request.versionStrings.emplace_back("ProductVersion", value.text);
        } else {
            request.versionStrings.emplace_back(known->second, value.text);
        }
    }
    const Arguments operands(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(next, arguments.size())),
                             arguments.end());
    RequireOperands("build", operands, 2, 2);
    request.setFolder = operands[0].path;
    request.outputPath = operands[1].path;
    return BuildCommand(request);
}

std::string BuildHelp();

struct Command {
    const char* name;
    const char* synopsis;
    const char* summary;  // one line for hzl --help
    std::string (*help)();  // the text of hzl help COMMAND after the synopsis
    int (*run)(const Arguments& arguments);
};

std::string PackHelp() {
    return "Compresses the file IN into the compressed payload file OUT (\"!HZL\" header,\n"
           "LZHUF stream).\n"
           "  --fast         about twice as fast, a little larger\n"
           "  --threads N    on N threads (default: the machine's cores, at most 8); the\n"
           "                 output is the same whatever N is\n";
}

std::string ExpandHelp() {
    return "Expands the compressed payload file IN into OUT.\n";
}

std::string InfoHelp() {
    return "Shows the header of the compressed payload file IN (signature, expanded size,\n"
           "stream size, ratio), checked as the expansion checks it.\n";
}

std::string ListHelp() {
    return "Shows a built launcher without running it: its SHA-256, its PE checksum\n"
           "against its bytes, whether it is signed and whether the signature's image\n"
           "digest matches its bytes (the certificate chain is not checked), its version\n"
           "strings, and each payload row: resource, file, size, for a compressed row\n"
           "the expanded size, the ratio and whether it expands cleanly, and the row's\n"
           "SHA-256 against the payload digest that hzl build wrote. Exits with 1 after\n"
           "the listing when a check fails.\n";
}

std::string VerifyHelp() {
    return "Checks a built launcher as list does (PE checksum, signature digest, each\n"
           "row against the payload digest, each compressed row's expansion) and, with\n"
           "SET_DIR, each row against the set's file: the same bytes, or for a row that\n"
           "hzl build packed from a plain file, an expansion equal to that file.\n"
           "Exits with 0 when every check passes, else with 1.\n";
}

std::string UnpackHelp() {
    return "Writes the launcher's payload files into DIR (made when missing); nothing is\n"
           "written unless every row is there and its name stays in DIR.\n"
           "  --expand  the expanded files of the compressed rows too\n"
           "Each file is written under a temporary name and renamed into place when\n"
           "complete; a file already under its name is replaced.\n";
}

const Command Commands[] = {
    {"pack", "hzl pack [--fast] [--threads N] IN OUT", "compress IN into the compressed payload file OUT", PackHelp, RunPack},
    {"expand", "hzl expand IN OUT", "expand the compressed payload file IN into OUT", ExpandHelp, RunExpand},
    {"info", "hzl info IN", "show the header of a compressed payload file", InfoHelp, RunInfo},
    {"build", "hzl build [OPTIONS] SET_DIR OUT", "write a launcher from the stub and the installation set",
     BuildHelp, RunBuild},
    {"list", "hzl list LAUNCHER", "show and check a built launcher's payload, version strings and signature",
     ListHelp, RunList},
    {"verify", "hzl verify LAUNCHER [SET_DIR]", "check a built launcher, and its rows against the set",
     VerifyHelp, RunVerify},
    {"unpack", "hzl unpack [--expand] LAUNCHER DIR", "write a launcher's payload files into DIR", UnpackHelp,
     RunUnpack},
};

std::string BuildHelp() {
    std::string text =
        "Writes the launcher OUT from the prebuilt stub and the installation set in\n"
        "SET_DIR. Everything is checked before any row is packed, and every fault\n"
        "found is reported at once.\n"
        "\n"
        "SET_DIR holds one file for each row, under its name; a compressed row may be\n"
        "given instead as its plain file, which hzl build packs, but not both:\n";
    for (const PayloadRow& row : PayloadRows) {
        text += "  " + std::string(row.fileName);
        if (*row.plainName != '\0') {
            text += std::string(18 - std::string(row.fileName).size(), ' ') + "or " + row.plainName;
        }
        text += "\n";
    }
    text +=
        "Every compressed row is expanded to check it; a packed one must give back its\n"
        "plain file, and the setup program must be a Windows program. Other files in\n"
        "SET_DIR are left out with a warning.\n"
        "\n"
        "options (each with a value, before SET_DIR):\n"
        "  --stub PATH                the stub (default: beside hzl, or in the build)\n"
        "  --icon FILE.ico            the launcher's icon (default: the stub's)\n"
        "  --company TEXT             CompanyName\n"
        "  --product-name TEXT        ProductName\n"
        "  --internal-name TEXT       InternalName\n"
        "  --copyright TEXT           LegalCopyright\n"
        "  --trademarks TEXT          LegalTrademarks\n"
        "  --file-description TEXT    FileDescription\n"
        "  --original-filename TEXT   OriginalFilename\n"
        "  --comments TEXT            Comments\n"
        "  --file-version VERSION     the fixed file version and FileVersion\n"
        "  --product-version VERSION  the fixed product version and ProductVersion\n"
        "VERSION is one to four numbers from 0 to 65535 (1.2.3.4, missing ones 0),\n"
        "which set the fixed version, optionally followed by a blank and text; the\n"
        "string is the whole value. The texts are UTF-8; what is not given stays as\n"
        "the stub has it.\n"
        "\n";
    text += OutputText;
    text += "A read-only OUT is refused, and so is an OUT inside SET_DIR; the new file\n"
            "keeps the permissions of the one it replaces.\n";
    return text;
}

const Command* FindCommand(const std::string& name) {
    for (const Command& command : Commands) {
        if (name == command.name) {
            return &command;
        }
    }
    return nullptr;
}

std::string CommandHelp(const Command& command) {
    std::string text = "usage: " + std::string(command.synopsis) + "\n\n" + command.help();
    if (std::string(command.name) == "pack" || std::string(command.name) == "expand") {
        text += "\n" + std::string(OutputText);
    }
    return text + "\n" + ExitCodesText;
}

std::string OverallHelp() {
    std::string text = "usage: hzl COMMAND [ARGUMENTS]\n\ncommands:\n";
    for (const Command& command : Commands) {
        text += "  " + std::string(command.synopsis) + "\n      " + command.summary + "\n";
    }
    text += "  hzl help COMMAND, hzl COMMAND --help\n      show a command's options and what it does\n"
            "  hzl --version\n      show the version\n\n";
    return text + ExitCodesText;
}

int Usage(const UsageError& error) {
    if (error.command.empty()) {
        std::fprintf(stderr, "hzl: %s\nhzl: see 'hzl --help'\n", error.reason.c_str());
    } else {
        std::fprintf(stderr, "hzl %s: %s\nhzl: see 'hzl help %s'\n", error.command.c_str(), error.reason.c_str(),
                     error.command.c_str());
    }
    return ExitUsage;
}

int Run(int argc, char** argv) {
    Arguments arguments;
    for (int i = 2; i < argc; ++i) {
        arguments.push_back({argv[i], ArgumentAsUtf8(argv, i)});
    }
    if (argc < 2) {
        throw UsageError{"", "no command given"};
    }
    const std::string name = argv[1];
    if ((name == "--help" || name == "-h") && arguments.empty()) {
        std::fputs(OverallHelp().c_str(), stdout);
        return ExitOk;
    }
    if (name == "--version" && arguments.empty()) {
        std::printf("hzl %s\n", Version);
        return ExitOk;
    }
    if (name == "help") {
        if (arguments.empty()) {
            std::fputs(OverallHelp().c_str(), stdout);
            return ExitOk;
        }
        const Command* command = FindCommand(arguments[0].path);
        if (command == nullptr || arguments.size() > 1) {
            throw UsageError{"", command == nullptr ? "no command " + arguments[0].path : "help takes one command"};
        }
        std::fputs(CommandHelp(*command).c_str(), stdout);
        return ExitOk;
    }
    const Command* command = FindCommand(name);
    if (command == nullptr) {
        throw UsageError{"", "unknown command " + name};
    }
    if (std::any_of(arguments.begin(), arguments.end(),
                    [](const Argument& a) { return a.path == "--help" || a.path == "-h"; })) {
        std::fputs(CommandHelp(*command).c_str(), stdout);
        return ExitOk;
    }
    return command->run(arguments);
}

}  // namespace

// The commands report their own failures; what reaches here is a usage
// error, or a failure of the machine rather than of the files, such as
// memory that runs out while packing, or a thread that cannot be started.
// The staged outputs have been deleted by then.
int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const UsageError& error) {
        return Usage(error);
    } catch (const std::bad_alloc&) {
        std::fputs("hzl: out of memory\n", stderr);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "hzl: %s\n", failure.what());
    }
    return ExitFailure;
}
