/*
 * Reads files whole or in pieces, and writes them so that the target path changes only once the
 * content is complete. The writers form a chain: WriteWholeFile hands its bytes to
 * WriteFileThrough, which opens the temporary file that WriteOutput obtains from WriteStaged. The
 * readers share one pattern, reading until nothing comes back and then asking whether that was the
 * end or an error. DigestOfFile builds on ReadInPieces, so a large file never has to fit in
 * memory.
 */
#include "whole_file.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <memory>

#include "entry_kind.h"
#include "file_access_errors.h"
#include "hzl_errors.h"
#include "output_file.h"
#include "staged_output.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        throw CannotRead(path, LastSystemError());
    }
    std::vector<std::uint8_t> bytes;
    std::uint8_t buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // fread returns 0 both at the end and on an error; without this test a failed read would pass
    // for a shorter file.
    if (std::ferror(file.get())) {
        throw CannotRead(path, LastSystemError());
    }
    return bytes;
}

void WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes, KeepPermissions keep) {
    WriteFileThrough(path, keep, [&](ImageSink& sink) { sink.Write(bytes.data(), bytes.size()); });
}

namespace {

// The image into the staged output's temporary file.
class FileSink : public ImageSink {
public:
    explicit FileSink(OutputFile& file) : file_(file) {}

    void Write(const std::uint8_t* data, std::size_t size) override { file_.Write(data, size); }

    void Patch(std::size_t offset, const std::uint8_t* data, std::size_t size) override {
        file_.Patch(offset, data, size);
    }

private:
    // Borrowed: the OutputFile must outlive the sink, as it does in WriteFileThrough, where it is
    // declared first.
    OutputFile& file_;
};

constexpr std::size_t PieceSize = 1u << 20;

}  // namespace

void WriteOutput(const std::string& path, const std::function<void(const std::string& temporaryPath)>& write) {
    const std::string kind = EntryKind(path);
    // Empty means a regular file, which may be replaced, and "missing" means the path is free; any
    // other kind is refused.
    if (!kind.empty() && kind != "missing") {
        throw OutputIsNoFile(path, kind);
    }
    WriteStaged(path, write);
}

void WriteFileThrough(const std::string& path, KeepPermissions keep, const std::function<void(ImageSink&)>& write) {
    WriteOutput(path, [&](const std::string& temporaryPath) {
        OutputFile file({temporaryPath, path});
        FileSink sink(file);
        write(sink);
        // Closed before the callback returns, so the content is finished when WriteStaged moves
        // the file into place.
        file.Close();
        std::error_code error;
        // The error is not tested because a path with nothing there yields a status that is not a
        // regular file, and the step below is then skipped.
        const std::filesystem::file_status older = std::filesystem::status(path, error);
        if (keep == KeepPermissions::Yes && std::filesystem::is_regular_file(older)) {
            // Applied to the temporary file while the older one is still in place, so the new file
            // already has these permissions when it takes the path.
            std::filesystem::permissions(temporaryPath, older.permissions(), error);
            if (error) {
                throw CannotWrite(path, error.message());
            }
        }
    });
}

std::uint64_t ReadInPieces(const std::string& path,
                           const std::function<void(const std::uint8_t* data, std::size_t size)>& take,
                           const BytesDone& done) {
    File file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        throw CannotRead(path, LastSystemError());
    }
    // Left uncleared: clearing a MiB for each small row costs more than reading it.
    const std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[PieceSize]);
    std::uint64_t size = 0;
    std::size_t got = 0;
    while ((got = std::fread(buffer.get(), 1, PieceSize, file.get())) > 0) {
        // The buffer is reused for the next piece, so take must copy whatever it wants to keep. An
        // empty file never reaches this call.
        take(buffer.get(), got);
        size += got;
        if (done) {
            // Gets the running total, not the piece: for a file of 2.5 MiB it is told 1048576,
            // 2097152 and 2621440. The test above is needed because calling an empty std::function
            // throws.
            done(static_cast<std::size_t>(size));
        }
    }
    if (std::ferror(file.get())) {
        throw CannotRead(path, LastSystemError());
    }
    return size;
}

std::uint64_t FileSizeOrZero(const std::string& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // On failure file_size returns the largest uintmax_t value, which must not reach callers as a
    // size.
    return error ? 0 : size;
}

FileDigest DigestOfFile(const std::string& path, const BytesDone& done) {
    Sha256 sha;
    // The size is counted from the bytes hashed, not asked of the file system, so size and digest
    // describe the same content.
    const std::uint64_t size = ReadInPieces(
        path, [&](const std::uint8_t* data, std::size_t count) { sha.Add(data, count); }, done);
    return {size, sha.Finish()};
}

