#include "file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

struct OpenFile {
    int descriptor;
    dev_t device;
    ino_t inode;
};

// The files this layer holds open, standing in for Windows' share mode 0.
std::vector<OpenFile> openFiles;

// A handle is the descriptor plus one, so that descriptor 0 (possible when
// standard input is closed) does not read as "not open".
FileHandle ToHandle(int descriptor) {
    return static_cast<FileHandle>(descriptor) + 1;
}

int ToDescriptor(FileHandle file) {
    return static_cast<int>(file - 1);
}

bool IsHeldOpen(const struct stat& info) {
    return std::any_of(openFiles.begin(), openFiles.end(), [&](const OpenFile& open) {
        return open.device == info.st_dev && open.inode == info.st_ino;
    });
}

// Checks the freshly opened descriptor against the files already held and
// either keeps it or closes it again, untouched.
FileHandle Hold(int descriptor, bool truncate) {
    if (descriptor < 0) {
        return -1;
    }
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) || IsHeldOpen(info) ||
        (truncate && S_ISREG(info.st_mode) && ftruncate(descriptor, 0) != 0)) {
        close(descriptor);
        return -1;
    }
    openFiles.push_back({descriptor, info.st_dev, info.st_ino});
    return ToHandle(descriptor);
}

}  // namespace

FileHandle FileOpenRead(const std::string& path) {
    return Hold(open(path.c_str(), O_RDONLY | O_CLOEXEC), false);
}

FileHandle FileCreate(const std::string& path) {
    // No O_TRUNC: a file held open must be refused before anything changes it.
    return Hold(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666), true);
}

std::int32_t FileRead(FileHandle file, void* buffer, std::int32_t count) {
    ssize_t done = 0;
    do {
        done = read(ToDescriptor(file), buffer, static_cast<std::size_t>(count));
    } while (done < 0 && errno == EINTR);
    return done < 0 ? -1 : static_cast<std::int32_t>(done);
}

std::int32_t FileWrite(FileHandle file, const void* buffer, std::int32_t count) {
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int32_t written = 0;
    while (written < count) {
        const ssize_t done = write(ToDescriptor(file), bytes + written,
                                   static_cast<std::size_t>(count - written));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            // Like WriteFile on a full volume: a short count, or a failure
            // when nothing at all was written.
            return written > 0 ? written : -1;
        }
        written += static_cast<std::int32_t>(done);
    }
    return written;
}


void FileFlush(FileHandle file) {
    fsync(ToDescriptor(file));
}

void FileClose(FileHandle file) {
    const int descriptor = ToDescriptor(file);
    openFiles.erase(std::remove_if(openFiles.begin(), openFiles.end(),
                                   [&](const OpenFile& open) { return open.descriptor == descriptor; }),
                    openFiles.end());
    close(descriptor);
}

void FileDelete(const std::string& path) {
    unlink(path.c_str());
}
