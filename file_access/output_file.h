#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

// Where a file is written and the name its failures give: a staged output
// is written under a temporary name but named by its target.
struct OutputPath {
    // Implicit, so that a plain path serves where no other name is wanted.
    OutputPath(std::string written) : path(written), name(std::move(written)) {}
    OutputPath(std::string written, std::string shown) : path(std::move(written)), name(std::move(shown)) {}

    std::string path;
    std::string name;
};

// A file created, or truncated, for writing. Every failure raises
// EFileAccessError ("cannot write NAME: reason").
class OutputFile {
public:
    explicit OutputFile(OutputPath where);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void Write(const std::uint8_t* data, std::size_t size);
    // Overwrites bytes already written at offset; writing goes on at the end.
    void Patch(std::size_t offset, const std::uint8_t* data, std::size_t size);
    // A file that is not closed by the time the object goes, as after a
    // failure, is closed without a check.
    void Close();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    OutputPath where_;
    std::unique_ptr<std::FILE, Closer> file_;
};
