/*
 * Turns the option and value pairs in front of the two operands into a BuildRequest, and throws
 * UsageError at the first argument it cannot accept. Paths come from an argument's path, version
 * values from its text. A version value is checked for encoding and length before its numbers are
 * read. No file is looked at here, so a path that names nothing passes.
 */
#include "build_request.h"

#include <algorithm>
#include <iterator>

#include "image_errors.h"
#include "utf16_text.h"

namespace {

// The version string that each option sets.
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

// The version information is at most 65535 bytes, and the stub's own
// strings take some of that.
constexpr std::size_t MaxVersionText = 4096;

// Why text cannot be a version string (UTF-8, at most MaxVersionText UTF-16
// units), or empty when it can.
std::string VersionTextFault(const std::string& text) {
    // Counted in UTF-16 units, so a character that needs a surrogate pair counts as two.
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
        // Stopping after six digits keeps std::stoul from overflowing and still shows that a
        // number is too large: 1234567 is read as 123456, which is above 65535.
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 6) {
            ++end;
        }
        const bool more = end < text.size() && text[end] == '.';
        // The empty case is tested first because std::stoul throws on text without digits; it also
        // refuses "1." and "1..2".
        if (end == at || std::stoul(text.substr(at, end - at)) > 0xFFFF ||
            (!more && end < text.size() && text[end] != ' ')) {
            throw UsageError{option + " \"" + text + "\": give one to four numbers from 0 to 65535, as 1.2.3.4"};
        }
        numbers[n] = static_cast<std::uint16_t>(std::stoul(text.substr(at, end - at)));
        // Steps over the dot. "1.2 beta" ends at the blank after the 2 and gives 1, 2, 0, 0.
        at = end + 1;
        if (!more) {
            break;
        }
        // A dot after the fourth number is refused even with nothing behind it.
        if (n + 1 == numbers.size()) {
            throw UsageError{option + " \"" + text + "\": more than four numbers"};
        }
    }
    return numbers;
}

}  // namespace

BuildRequest ReadBuildRequest(const Arguments& arguments) {
    BuildRequest request;
    std::size_t next = 0;
    // Takes two arguments at a time, so a value may itself start with "--".
    for (; next < arguments.size() && arguments[next].path.rfind("--", 0) == 0; next += 2) {
        const std::string option = arguments[next].path;
        const auto* known = std::find_if(std::begin(VersionStringOptions), std::end(VersionStringOptions),
                                         [&](const auto& pair) { return option == pair.first; });
        const bool isVersion = option == "--file-version" || option == "--product-version";
        if (option != "--stub" && option != "--icon" && !isVersion && known == std::end(VersionStringOptions)) {
            throw UsageError{"unknown option " + option};
        }
        if (next + 1 >= arguments.size()) {
            throw UsageError{option + " needs a value"};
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
            throw UsageError{option + ": the value is " + fault};
        }
        if (option == "--file-version") {
            // The whole text is kept beside the numbers, with anything after the blank. A repeated
            // option replaces the numbers but adds another string entry.
            request.fileVersion = VersionNumbers(option, value.text);
            request.versionStrings.emplace_back("FileVersion", value.text);
        } else if (option == "--product-version") {
            request.productVersion = VersionNumbers(option, value.text);
            request.versionStrings.emplace_back("ProductVersion", value.text);
        } else {
            // Here known points into the table, as any other option was refused or handled above.
            request.versionStrings.emplace_back(known->second, value.text);
        }
    }
    const Arguments operands(arguments.begin() + static_cast<std::ptrdiff_t>(std::min(next, arguments.size())),
                             arguments.end());
    RequireOperands(operands, 2, 2);
    request.setFolder = operands[0].path;
    request.outputPath = operands[1].path;
    return request;
}
