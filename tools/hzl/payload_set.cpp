#include "payload_set.h"

#include <cstdio>
#include <filesystem>

#include "exception.h"
#include "expand_file.h"
#include "hzl_errors.h"
#include "pack_file.h"
#include "whole_file.h"

namespace {

bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::uint64_t ExpandRow(const std::string& name, const std::string& path, const std::string& output) {
    try {
        DoExpandFile(path, output);
    } catch (const Exception& failure) {
        throw DoesNotExpand(name, path, failure.Message());
    }
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(output, error);
    if (error) {
        throw CannotReadFile(output, error.message());
    }
    return size;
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

std::vector<PayloadFile> PreparePayloadSet(const std::string& folder, const ScratchFolder& scratch) {
    std::vector<PayloadFile> files;
    for (const PayloadSetRow& row : PayloadSetRows) {
        const std::string plain = row.plainName;
        const std::filesystem::path given = std::filesystem::path(folder) / row.fileName;
        std::string source;
        PayloadFile file{&row, given.string(), {}};
        if (!IsFile(given)) {
            const std::filesystem::path plainPath = std::filesystem::path(folder) / plain;
            if (plain.empty() || !IsFile(plainPath)) {
                throw SetLacksFile(folder, row.fileName, plain);
            }
            source = plainPath.string();
            file.path = scratch.File(row.fileName);
            try {
                PackFile(source, file.path);
            } catch (const Exception& failure) {
                throw EHzlError(std::string(row.fileName) + ": " + failure.Message());
            }
        }
        file.bytes = ReadWholeFile(file.path);
        if (plain.empty()) {
            std::printf("payload: %s: %s\n", row.fileName, SizeText(file.bytes.size(), nullptr).c_str());
        } else {
            const std::string expandedPath = scratch.File(plain);
            const std::uint64_t expanded = ExpandRow(row.fileName, file.path, expandedPath);
            if (!source.empty() && ReadWholeFile(expandedPath) != ReadWholeFile(source)) {
                throw NotItsSource(row.fileName, source);
            }
            std::filesystem::remove(expandedPath);
            std::printf("payload: %s: %s\n", row.fileName, SizeText(file.bytes.size(), &expanded).c_str());
        }
        files.push_back(std::move(file));
    }
    return files;
}
