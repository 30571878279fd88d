/*
 * Gives the fuzz targets their checks and scratch files, with a failing system call ending the run
 * through Require just as a failed expectation does. The scratch folder is made on first use and
 * its path then kept for the life of the process.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>


void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

namespace {

std::string MakeScratchFolder() {
    std::error_code error;
    const bool inMemory = std::filesystem::is_directory("/dev/shm", error);
    std::string pattern = std::string(inMemory ? "/dev/shm" : "/tmp") + "/hzl-fuzz-XXXXXX";
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    Require(mkdtemp(pattern.data()) != nullptr, "the scratch folder can be created");
    return pattern;
}

void RemoveScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
}

}  // namespace

const std::string& ScratchFolder() {
    // The order matters: a handler registered after the string is built runs before the string is
    // destroyed, so RemoveScratchFolder can still read the path.
    static const std::string folder = MakeScratchFolder();
    static const bool removedAtExit = std::atexit(RemoveScratchFolder) == 0;
    Require(removedAtExit, "the scratch folder's removal can be registered");
    return folder;
}

void WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Require(file != nullptr, "a scratch file can be created");
    Require(size == 0 || std::fwrite(data, 1, size, file) == size, "a scratch file can be written");
    // Buffered bytes may reach the file only here, so a full disk can first show as a failed
    // close.
    Require(std::fclose(file) == 0, "a scratch file can be closed");
}

Bytes ReadWholeFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    Require(file != nullptr, "a scratch file can be opened");
    Bytes bytes;
    std::uint8_t block[65536];
    for (std::size_t got = 0; (got = std::fread(block, 1, sizeof block, file)) > 0;) {
        bytes.insert(bytes.end(), block, block + got);
    }
    Require(!std::ferror(file), "a scratch file can be read");
    std::fclose(file);
    return bytes;
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

int NextDescriptor() {
    // open returns the lowest free number: with 0 to 4 taken it gives 5, and again 5 after the
    // close.
    const int descriptor = open("/dev/null", O_RDONLY | O_CLOEXEC);
    Require(descriptor >= 0, "/dev/null can be opened");
    close(descriptor);
    return descriptor;
}
