#include "payload_set.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "exception.h"
#include "expand_file.h"
#include "entry_kind.h"
#include "hzl_container.h"
#include "hzl_errors.h"
#include "pack_file.h"
#include "pe_layout.h"
#include "row_progress.h"
#include "whole_file.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

namespace {

// The expanded size that the compressed file's header gives, 0 when it
// cannot be read: the expansion itself then says what is wrong.
std::uint64_t HeaderExpandedSize(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    std::uint8_t header[HzlHeaderSize] = {};
    if (!file || std::fread(header, 1, sizeof header, file.get()) != sizeof header) {
        return 0;
    }
    return ReadLe32(header + HzlExpandedSizeOffset);
}

// DoExpandFile, telling done of the output's size as it grows: the
// expansion runs on a thread of its own while this one looks at the output
// every tenth of a second. The expansion's failure is raised here.
void ExpandWatched(const std::string& path, const std::string& output, const BytesDone& done) {
    if (!done) {
        DoExpandFile(path, output);
        return;
    }
    std::promise<void> finished;
    std::future<void> result = finished.get_future();
    std::thread expansion([&] {
        try {
            DoExpandFile(path, output);
            finished.set_value();
        } catch (...) {
            finished.set_exception(std::current_exception());
        }
    });
    try {
        while (result.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready) {
            done(static_cast<std::size_t>(FileSizeOrZero(output)));
        }
    } catch (...) {
        // A thread left running would end the program.
        expansion.join();
        throw;
    }
    expansion.join();
    result.get();
}

}  // namespace

std::uint64_t ExpandRow(const std::string& name, const std::string& path, const std::string& output,
                        RowProgress* progress) {
    const std::uint64_t expanded = HeaderExpandedSize(path);
    try {
        ExpandWatched(path, output, progress == nullptr ? BytesDone() : progress->Step("expanding " + name, expanded));
    } catch (const Exception& failure) {
        throw DoesNotExpand(name, path, failure.Message());
    }
    // The expansion has just checked the stream against the header's size.
    return expanded;
}

std::string SizeText(std::uint64_t size, const std::uint64_t* expanded) {
    std::string text = std::to_string(size) + " bytes";
    if (expanded != nullptr) {
        text += ", expands to " + std::to_string(*expanded) + " bytes, ";
        if (*expanded == 0) {
            text += "-";
        } else {
            const std::uint64_t tenths = (size * 1000 + *expanded / 2) / *expanded;
            text += std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "%";
        }
    }
    return text;
}

std::string NotAProgramReason(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        return "unreadable";
    }
    std::uint8_t header[PeNewHeaderField + 4] = {};
    const std::size_t got = std::fread(header, 1, sizeof header, file.get());
    if (got == 0) {
        return "empty";
    }
    if (got < 2 || header[0] != 'M' || header[1] != 'Z') {
        return "a file without an MZ header";
    }
    const std::uint32_t peHeader = got == sizeof header ? ReadLe32(header + PeNewHeaderField) : 0;
    std::uint8_t signature[4] = {};
    if (peHeader == 0 || std::fseek(file.get(), static_cast<long>(peHeader), SEEK_SET) != 0 ||
        std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature ||
        ReadLe32(signature) != 0x00004550) {
        return "a file without a PE header";
    }
    return "";
}

namespace {

// Why text is not Windows-1252, or empty when it is: bytes that the code
// page leaves undefined, or NUL; UTF-8 beyond ASCII is named as such, as
// that is how such text usually comes. Takes the text in pieces.
class Windows1252Check {
public:
    void Add(const std::uint8_t* data, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i, ++offset_) {
            const std::uint8_t c = data[i];
            if (fault_.empty() && (c == 0 || c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D)) {
                char byte[8];
                std::snprintf(byte, sizeof byte, "0x%02X", c);
                fault_ = std::string("byte ") + byte + " at offset " + std::to_string(offset_) + " is no character of it";
            }
            if (!utf8_) {
                continue;
            }
            if (continuations_ > 0) {
                utf8_ = (c & 0xC0) == 0x80;
                --continuations_;
            } else if (c >= 0x80) {
                continuations_ = c >= 0xC2 && c < 0xE0 ? 1 : c >= 0xE0 && c < 0xF0 ? 2 : c >= 0xF0 && c < 0xF5 ? 3 : 0;
                utf8_ = continuations_ > 0;
                beyondAscii_ = true;
            }
        }
    }

    std::string Fault() const {
        if (!fault_.empty()) {
            return fault_;
        }
        return utf8_ && continuations_ == 0 && beyondAscii_ ? "it reads as UTF-8" : "";
    }

private:
    std::string fault_;
    std::uint64_t offset_ = 0;
    bool utf8_ = true;
    bool beyondAscii_ = false;
    std::size_t continuations_ = 0;
};

bool IsRowName(const std::string& name) {
    for (const PayloadRow& row : PayloadRows) {
        if (name == row.fileName || name == row.plainName) {
            return true;
        }
    }
    return false;
}

void Warn(const std::string& text) {
    std::fprintf(stderr, "hzl: %s\n", text.c_str());
}

}  // namespace

std::vector<RowSource> SurveyPayloadSet(const std::string& folder, std::vector<std::string>& problems) {
    const std::string folderKind = EntryKind(folder);
    if (folderKind != "a folder") {
        problems.push_back(folderKind == "missing"
                               ? SetFolderMissing(folder).Message()
                               : SetIsNoFolder(folder, folderKind.empty() ? "a file" : folderKind).Message());
        return {};
    }
    std::vector<RowSource> sources;
    std::vector<std::pair<std::string, std::string>> missing;
    for (const PayloadRow& row : PayloadRows) {
        const std::string given = (std::filesystem::path(folder) / row.fileName).string();
        const std::string plain = *row.plainName ? (std::filesystem::path(folder) / row.plainName).string() : "";
        const std::string givenKind = EntryKind(given);
        const std::string plainKind = plain.empty() ? "missing" : EntryKind(plain);
        if (givenKind != "missing" && plainKind != "missing") {
            problems.push_back(BothForms(folder, row.fileName, row.plainName).Message());
            continue;
        }
        if (givenKind == "missing" && plainKind == "missing") {
            missing.emplace_back(row.fileName, row.plainName);
            continue;
        }
        const bool packed = givenKind == "missing";
        const std::string& path = packed ? plain : given;
        const std::string& kind = packed ? plainKind : givenKind;
        if (!kind.empty()) {
            problems.push_back(NotAPlainFile(path, kind).Message());
            continue;
        }
        if (packed && row.fileName == std::string(CompressedSetupProgram)) {
            const std::string reason = NotAProgramReason(path);
            if (!reason.empty()) {
                problems.push_back(NotAProgram(row.plainName, path, reason).Message());
                continue;
            }
        }
        if (*row.plainName == '\0') {
            try {
                Windows1252Check check;
                const std::uint64_t size = ReadInPieces(path, [&](const std::uint8_t* data, std::size_t count) {
                    check.Add(data, count);
                });
                const std::string fault = check.Fault();
                if (size == 0) {
                    Warn(EmptyTextWarning(path));
                } else if (!fault.empty()) {
                    Warn(NotWindows1252Warning(path, fault));
                }
            } catch (const EFileAccessError& failure) {
                problems.push_back(failure.Message());
                continue;
            }
        }
        sources.push_back({&row, path, packed});
    }
    if (!missing.empty()) {
        problems.push_back(SetLacksFiles(folder, missing).Message());
    }
    std::error_code error;
    std::vector<std::string> extra;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (!IsRowName(name)) {
            extra.push_back(name);
        }
    }
    std::sort(extra.begin(), extra.end());
    for (const std::string& name : extra) {
        Warn(ExtraFileWarning(folder, name));
    }
    return sources;
}

std::vector<PayloadFile> PreparePayloadSet(const std::vector<RowSource>& sources, ScratchFolder& scratch) {
    std::vector<PayloadFile> files;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const RowSource& source = sources[i];
        const PayloadRow& row = *source.row;
        PayloadFile file{&row, source.path, 0, {}};
        RowProgress progress(i + 1, sources.size());
        if (source.packed) {
            file.path = scratch.File(row.fileName);
            try {
                PackFile(source.path, file.path,
                         progress.Step("packing " + std::string(row.plainName), FileSizeOrZero(source.path)));
            } catch (const Exception& failure) {
                throw CannotPackRow(row.fileName, failure.Message());
            }
        }
        const FileDigest digest =
            DigestOfFile(file.path, progress.Step("reading " + std::string(row.fileName), FileSizeOrZero(file.path)));
        file.size = digest.size;
        file.sha256 = digest.sha256;
        if (*row.plainName == '\0') {
            std::printf("payload: %s: %s\n", row.fileName, SizeText(file.size, nullptr).c_str());
        } else {
            const bool isSetup = row.fileName == std::string(CompressedSetupProgram);
            const std::string expandedPath = scratch.File(row.plainName);
            const std::uint64_t expanded = ExpandRow(row.fileName, file.path, expandedPath, &progress);
            if (source.packed &&
                !SameBytes(expandedPath, source.path,
                           progress.Step("comparing " + std::string(row.plainName), expanded))) {
                throw NotItsSource(row.fileName, source.path);
            }
            if (!source.packed && isSetup) {
                const std::string reason = NotAProgramReason(expandedPath);
                if (!reason.empty()) {
                    throw ExpansionNotAProgram(row.fileName, file.path, reason);
                }
            }
            std::filesystem::remove(expandedPath);
            std::printf("payload: %s: %s\n", row.fileName, SizeText(file.size, &expanded).c_str());
        }
        std::fflush(stdout);
        files.push_back(std::move(file));
    }
    return files;
}
