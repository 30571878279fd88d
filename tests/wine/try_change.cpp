// try_change rename FROM TO | write PATH | read PATH | delete PATH: tries one
// change (or, with read, one open for reading) from another process and ends
// with 0 when it was made, otherwise with GetLastError's code (32: the file
// is in use).

#include <cstring>

#include <windows.h>

namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 255;
    BOOL done = FALSE;
    if (std::strcmp(argv[1], "rename") == 0 && argc == 4) {
        done = MoveFileA(argv[2], argv[3]);
    } else if (std::strcmp(argv[1], "write") == 0) {
        const HANDLE file = CreateFileA(argv[2], GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            DWORD written = 0;
            done = WriteFile(file, "x", 1, &written, nullptr);
            CloseHandle(file);
        }
    } else if (std::strcmp(argv[1], "read") == 0) {
        const HANDLE file = CreateFileA(argv[2], GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                        nullptr);
        done = file != INVALID_HANDLE_VALUE;
        if (done) CloseHandle(file);
    } else if (std::strcmp(argv[1], "delete") == 0) {
        done = DeleteFileA(argv[2]);
    }
    return done ? 0 : static_cast<int>(GetLastError());
}
