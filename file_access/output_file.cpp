/*
 * Writes a file through a buffered C stream, so an error in earlier writes may surface only at
 * Patch's flush or in Close.
 */
#include "output_file.h"

#include "file_access_errors.h"

// where_ is declared before file_, so the path is in place when fopen reads it.
OutputFile::OutputFile(OutputPath where) : where_(std::move(where)), file_(std::fopen(where_.path.c_str(), "wb")) {
    if (!file_) {
        throw CannotWrite(where_.name, LastSystemError());
    }
}

void OutputFile::Write(const std::uint8_t* data, std::size_t size) {
    if (std::fwrite(data, 1, size, file_.get()) != size) {
        throw CannotWrite(where_.name, LastSystemError());
    }
}

void OutputFile::Patch(std::size_t offset, const std::uint8_t* data, std::size_t size) {
    if (std::fflush(file_.get()) != 0 || std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0 ||
        std::fwrite(data, 1, size, file_.get()) != size || std::fseek(file_.get(), 0, SEEK_END) != 0) {
        throw CannotWrite(where_.name, LastSystemError());
    }
}

void OutputFile::Close() {
    // release() comes first so that the destructor cannot close the stream again, even when fclose
    // fails.
    if (std::fclose(file_.release()) != 0) {
        throw CannotWrite(where_.name, LastSystemError());
    }
}
