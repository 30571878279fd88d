/*
 * Finds a temporary folder whose path fits the ANSI calls, and makes the missing folders along a
 * path. TempFolderPath puts the system's path, then its short form, through IsUsableTempPath and
 * returns the first that passes. CreateFolderPath works up to the nearest existing parent and
 * creates on the way back.
 */
#include "temp_folder.h"

#include <windows.h>

#include "ansi_path.h"
#include "launcher_errors.h"
#include "path_text.h"

namespace {

bool IsUsableTempPath(const std::wstring& wide, std::size_t longestTail, std::string& ansi) {
    // MAX_PATH, 260, counts the terminating null, hence the strict comparison: with a longestTail
    // of 20, at most 239 characters pass.
    return ToExactAnsi(wide, GetACP(), ansi) && ansi.size() + longestTail < MAX_PATH;
}

using GetTempPathCall = DWORD(WINAPI*)(DWORD, LPWSTR);

GetTempPathCall TempPathCall() {
    const auto found = GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetTempPath2W");
    return found != nullptr ? reinterpret_cast<GetTempPathCall>(reinterpret_cast<void (*)()>(found)) : GetTempPathW;
}

}  // namespace

std::string TempFolderPath(std::size_t longestTail) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = TempPathCall()(MAX_PATH + 1, buffer);
    // A length above MAX_PATH is the size the call would need; the buffer then holds no path.
    if (length == 0 || length > MAX_PATH) throw TempFolderUnavailable();
    const std::wstring temp(buffer, length);

    std::string ansi;
    if (IsUsableTempPath(temp, longestTail, ansi)) return ansi;
    const DWORD shortLength = GetShortPathNameW(temp.c_str(), buffer, MAX_PATH + 1);
    if (shortLength != 0 && shortLength <= MAX_PATH &&
        IsUsableTempPath(std::wstring(buffer, shortLength), longestTail, ansi))
        return ansi;
    throw TempFolderUnavailable();
}

bool FolderExists(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CreateFolderPath(const std::string& path) {
    std::string folder = path;
    if (!folder.empty() && folder.back() == '\\') folder.pop_back();
    // A drive such as D: is never created, nor anything shorter.
    if (folder.size() < 3 || FolderExists(folder)) return;
    // For D:\a\b this goes to D:\a and then D:, where the recursion ends.
    CreateFolderPath(ParentFolderOf(folder));
    CreateDirectoryA(folder.c_str(), nullptr);
}
