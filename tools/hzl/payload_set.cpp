#include "payload_set.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <system_error>

#include "exception.h"
#include "entry_kind.h"
#include "expand_file.h"
#include "file_access_errors.h"
#include "hzl_container.h"
#include "hzl_errors.h"
#include "pack_file.h"
#include "pe_layout.h"
#include "row_progress.h"
#include "whole_file.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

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

}  // namespace

std::uint64_t ExpandRow(const std::string& name, const std::string& path, const std::string& output) {
    try {
        DoExpandFile(path, output);
    } catch (const Exception& failure) {
        throw DoesNotExpand(name, path, failure.Message());
    }
    // The expansion has just checked the stream against the header's size.
    return HeaderExpandedSize(path);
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

namespace {

// Why bytes are no Windows program, or "" when they are one: an MZ header
// whose e_lfanew points at "PE\0\0". Takes the bytes as pieces at their
// offsets, and keeps only the header and the four bytes it points at.
class ProgramCheck {
public:
    void Add(std::uint64_t offset, const std::uint8_t* data, std::size_t size) {
        end_ = std::max(end_, offset + size);
        Copy(offset, data, size, 0, header_, sizeof header_);
        if (PeHeader() != 0) {
            Copy(offset, data, size, PeHeader(), signature_, sizeof signature_);
        }
    }

    // Where the PE header is said to be; 0 until the MZ header is whole.
    std::uint32_t PeHeader() const { return end_ >= sizeof header_ ? ReadLe32(header_ + PeNewHeaderField) : 0; }

    std::string Reason() const {
        if (end_ == 0) {
            return "empty";
        }
        if (end_ < 2 || header_[0] != 'M' || header_[1] != 'Z') {
            return "a file without an MZ header";
        }
        if (PeHeader() == 0 || end_ < std::uint64_t{PeHeader()} + sizeof signature_ ||
            ReadLe32(signature_) != 0x00004550) {
            return "a file without a PE header";
        }
        return "";
    }

private:
    // The part of data (at offset) that falls in [at, at + room) into to.
    static void Copy(std::uint64_t offset, const std::uint8_t* data, std::size_t size, std::uint64_t at,
                     std::uint8_t* to, std::size_t room) {
        const std::uint64_t from = std::max(offset, at);
        const std::uint64_t until = std::min(offset + size, at + room);
        if (from < until) {
            std::copy(data + (from - offset), data + (until - offset), to + (from - at));
        }
    }

    std::uint8_t header_[PeNewHeaderField + 4] = {};
    std::uint8_t signature_[4] = {};
    std::uint64_t end_ = 0;
};

}  // namespace

std::string NotAProgramReason(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        return "unreadable";
    }
    ProgramCheck check;
    std::uint8_t header[PeNewHeaderField + 4] = {};
    check.Add(0, header, std::fread(header, 1, sizeof header, file.get()));
    const std::uint32_t peHeader = check.PeHeader();
    std::uint8_t signature[4] = {};
    if (peHeader != 0 && std::fseek(file.get(), static_cast<long>(peHeader), SEEK_SET) == 0) {
        check.Add(peHeader, signature, std::fread(signature, 1, sizeof signature, file.get()));
    }
    return check.Reason();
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

namespace {

// What a compressed row expands to: its size, and why it is no Windows
// program ("" when it is one).
struct Expansion {
    std::uint64_t size;
    std::string notAProgram;
};

// Expands a compressed row, packed from source.path or given, without
// keeping the expansion; a packed one must come back equal to its source.
Expansion CheckExpansion(const RowSource& source, const std::string& path, RowProgress& progress) {
    const PayloadRow& row = *source.row;
    File plain(nullptr, std::fclose);
    if (source.packed) {
        plain.reset(std::fopen(source.path.c_str(), "rb"));
        if (!plain) {
            throw CannotRead(source.path, LastSystemError());
        }
    }
    const std::uint64_t expected = HeaderExpandedSize(path);
    const BytesDone done = progress.Step(
        (source.packed ? "expanding and comparing " : "expanding ") + std::string(row.fileName), expected);
    ProgramCheck program;
    std::uint8_t piece[32768];
    std::uint64_t expanded = 0;
    bool same = true;
    try {
        ExpandFileInto(path, [&](const std::uint8_t* bytes, std::size_t count) {
            if (plain && same) {
                same = std::fread(piece, 1, count, plain.get()) == count && std::equal(bytes, bytes + count, piece);
            }
            program.Add(expanded, bytes, count);
            expanded += count;
            if (done) {
                done(static_cast<std::size_t>(expanded));
            }
        });
    } catch (const Exception& failure) {
        throw DoesNotExpand(row.fileName, path, failure.Message());
    }
    if (plain && (!same || std::fgetc(plain.get()) != EOF || std::ferror(plain.get()))) {
        throw NotItsSource(row.fileName, source.path);
    }
    return {expanded, program.Reason()};
}

// The size of each plain file to be packed, and how many of them have it.
std::map<std::uint64_t, std::size_t> PlainSizes(const std::vector<RowSource>& sources) {
    std::map<std::uint64_t, std::size_t> sizes;
    for (const RowSource& source : sources) {
        if (source.packed) {
            ++sizes[FileSizeOrZero(source.path)];
        }
    }
    return sizes;
}

}  // namespace

std::vector<PayloadFile> PreparePayloadSet(const std::vector<RowSource>& sources, ScratchFolder& scratch) {
    std::vector<PayloadFile> files;
    // Given rows with the same bytes (a setup program that is also one of
    // the set's programs) are expanded once.
    std::map<Sha256Digest, Expansion> givenExpansions;
    // Plain files with the same bytes are packed once, and the later row
    // takes the file packed first, with its size and digest. Only files
    // whose size another one shares are read for their digest first. The
    // later row's expansion is still compared with its own file, which may
    // have changed since.
    const std::map<std::uint64_t, std::size_t> plainSizes = PlainSizes(sources);
    // The plain file's digest, and the index in files of the row packed
    // from it.
    std::map<Sha256Digest, std::size_t> packedFrom;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const RowSource& source = sources[i];
        const PayloadRow& row = *source.row;
        PayloadFile file{&row, source.path, 0, {}};
        RowProgress progress(i + 1, sources.size());
        bool packedBefore = false;
        if (source.packed) {
            const std::uint64_t plainSize = FileSizeOrZero(source.path);
            const auto sized = plainSizes.find(plainSize);
            std::optional<Sha256Digest> plainDigest;
            if (sized != plainSizes.end() && sized->second > 1) {
                // A file that cannot be read is left to the packing, which
                // says why.
                try {
                    plainDigest =
                        DigestOfFile(source.path, progress.Step("reading " + std::string(row.plainName), plainSize))
                            .sha256;
                } catch (const EFileAccessError&) {
                }
            }
            const auto same = plainDigest ? packedFrom.find(*plainDigest) : packedFrom.end();
            if (same != packedFrom.end()) {
                const PayloadFile& packed = files[same->second];
                file.path = packed.path;
                file.size = packed.size;
                file.sha256 = packed.sha256;
                packedBefore = true;
            } else {
                file.path = scratch.File(row.fileName);
                try {
                    PackFile(source.path, file.path, progress.Step("packing " + std::string(row.plainName), plainSize));
                } catch (const Exception& failure) {
                    throw CannotPackRow(row.fileName, failure.Message());
                }
                if (plainDigest) {
                    packedFrom.emplace(*plainDigest, files.size());
                }
            }
        }
        if (!packedBefore) {
            const FileDigest digest = DigestOfFile(
                file.path, progress.Step("reading " + std::string(row.fileName), FileSizeOrZero(file.path)));
            file.size = digest.size;
            file.sha256 = digest.sha256;
        }
        if (*row.plainName == '\0') {
            std::printf("payload: %s: %s\n", row.fileName, SizeText(file.size, nullptr).c_str());
        } else {
            const auto known = givenExpansions.find(file.sha256);
            const bool expandHere = source.packed || known == givenExpansions.end();
            const Expansion expansion = expandHere ? CheckExpansion(source, file.path, progress) : known->second;
            if (!source.packed) {
                givenExpansions.emplace(file.sha256, expansion);
                if (row.fileName == std::string(CompressedSetupProgram) && !expansion.notAProgram.empty()) {
                    throw ExpansionNotAProgram(row.fileName, file.path, expansion.notAProgram);
                }
            }
            const std::uint64_t expanded = expansion.size;
            std::printf("payload: %s: %s\n", row.fileName, SizeText(file.size, &expanded).c_str());
        }
        std::fflush(stdout);
        files.push_back(std::move(file));
    }
    return files;
}
