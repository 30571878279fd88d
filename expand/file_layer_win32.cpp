/*
 * Carries out the file layer with kernel32 calls, passing the system's handle through as an
 * integer and turning failed reads and writes into -1.
 */
#include "file_layer.h"

#include <windows.h>

namespace {

HANDLE ToHandle(FileHandle file) {
    return reinterpret_cast<HANDLE>(file);
}

// INVALID_HANDLE_VALUE is all bits set, so it becomes -1: a failed open.
FileHandle FromHandle(HANDLE handle) {
    return reinterpret_cast<FileHandle>(handle);
}

}  // namespace

FileHandle FileOpenRead(const std::string& path) {
    return FromHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
}

FileHandle FileCreate(const std::string& path) {
    // Share mode 0 makes this fail while the same file is held open as the input, so CREATE_ALWAYS
    // cannot truncate it.
    return FromHandle(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

std::int32_t FileRead(FileHandle file, void* buffer, std::int32_t count) {
    DWORD done = 0;
    // At the end of a file ReadFile succeeds with done at 0, so the caller gets 0, not -1.
    if (!ReadFile(ToHandle(file), buffer, static_cast<DWORD>(count), &done, nullptr)) {
        return -1;
    }
    return static_cast<std::int32_t>(done);
}

std::int32_t FileWrite(FileHandle file, const void* buffer, std::int32_t count) {
    DWORD done = 0;
    if (!WriteFile(ToHandle(file), buffer, static_cast<DWORD>(count), &done, nullptr)) {
        return -1;
    }
    return static_cast<std::int32_t>(done);
}

void FileFlush(FileHandle file) {
    FlushFileBuffers(ToHandle(file));
}

void FileClose(FileHandle file) {
    CloseHandle(ToHandle(file));
}

// Close the file first: FileCreate's handle shares nothing, so a delete fails while it is open.
void FileDelete(const std::string& path) {
    DeleteFileA(path.c_str());
}
