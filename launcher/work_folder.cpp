#include "work_folder.h"

#include <windows.h>

#include "ansi_path.h"
#include "launcher_errors.h"
#include "path_text.h"

namespace {

std::wstring ToWide(const std::string& ansi) {
    if (ansi.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), &wide[0], size);
    return wide;
}

// For messages only: names that have no exact ANSI form are shown best-fit.
std::string ToDisplayAnsi(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &ansi[0], size, nullptr, nullptr);
    return ansi;
}

bool IsUsableTempPath(const std::wstring& wide, std::size_t longestTail, std::string& ansi) {
    return ToExactAnsi(wide, GetACP(), ansi) && ansi.size() + longestTail < MAX_PATH;
}

bool IsReparsePoint(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}


// Removes a folder's entries, then the folder; never enters a reparse point.
void RemoveTree(const std::wstring& path);

void RemoveEntry(const std::wstring& path, DWORD attributes) {
    if (IsReparsePoint(attributes)) throw CannotRemoveEntry(ToDisplayAnsi(path));
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
        return;
    }
    if (attributes & FILE_ATTRIBUTE_READONLY) SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!DeleteFileW(path.c_str())) throw CannotRemoveEntry(ToDisplayAnsi(path));
}

struct FolderEntry {
    std::wstring name;
    DWORD attributes;
};

std::vector<std::wstring> WideNames(const std::vector<std::string>& names) {
    std::vector<std::wstring> wide;
    for (const auto& name : names) wide.push_back(ToWide(name));
    return wide;
}

// Whether the entry is a plain file named in keep (matched without case).
bool IsOwnFile(const FolderEntry& entry, const std::vector<std::wstring>& keep) {
    if ((entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return false;
    for (const auto& kept : keep) {
        if (CompareStringOrdinal(entry.name.c_str(), -1, kept.c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

// The folder's entries, read whole before any of them is removed.
std::vector<FolderEntry> ListFolder(const std::wstring& folder) {
    std::vector<FolderEntry> entries;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return entries;
        throw CannotRemoveEntry(ToDisplayAnsi(folder));
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back({name, found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

void RemoveTree(const std::wstring& path) {
    for (const auto& entry : ListFolder(path)) RemoveEntry(path + L"\\" + entry.name, entry.attributes);
    if (!RemoveDirectoryW(path.c_str())) throw CannotRemoveEntry(ToDisplayAnsi(path));
}

std::wstring WithTrailingBackslashW(const std::wstring& path) {
    return !path.empty() && path.back() == L'\\' ? path : path + L'\\';
}

// A handle that opens the entry itself, not what a link names, and that no
// holder can refuse: attributes only, every sharing allowed.
HANDLE OpenForAttributes(const std::wstring& path) {
    return CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path of the file that a handle has open, empty when it is not known.
std::wstring FinalPath(HANDLE handle) {
    const DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0) return std::wstring();
    std::wstring path(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size) return std::wstring();
    path.resize(length);
    return path;
}

// Whether the entry at path, open as entry, is a link of any kind: a reparse
// point, or a file whose real path is not path's own. Wine shows a Unix
// link to a file as the file it names, and only its real path tells.
bool IsLinked(HANDLE entry, DWORD attributes, const std::wstring& path) {
    if (IsReparsePoint(attributes)) return true;
    const std::size_t slash = path.find_last_of(L'\\');
    const HANDLE folder = OpenForAttributes(path.substr(0, slash));
    if (folder == INVALID_HANDLE_VALUE) return false;
    const std::wstring folderPath = FinalPath(folder);
    CloseHandle(folder);
    const std::wstring entryPath = FinalPath(entry);
    if (folderPath.empty() || entryPath.empty()) return false;
    const std::wstring ownPath = WithTrailingBackslashW(folderPath) + path.substr(slash + 1);
    return CompareStringOrdinal(entryPath.c_str(), -1, ownPath.c_str(), -1, TRUE) != CSTR_EQUAL;
}

// Looks at an entry that the program is about to write. A link is refused
// like any other; a file with a second name elsewhere loses this name, so
// that the write cannot reach the other one. An entry that cannot be looked
// at is left to its own write.
void CheckOwnEntry(const std::wstring& path) {
    const HANDLE entry = OpenForAttributes(path);
    if (entry == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileInformationByHandle(entry, &info) != 0;
    const bool linked = known && IsLinked(entry, info.dwFileAttributes, path);
    CloseHandle(entry);
    if (!known) return;
    // Wine's DeleteFile acts on a link's target, so a link is never deleted.
    if (linked) throw CannotRemoveEntry(ToDisplayAnsi(path));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && info.nNumberOfLinks > 1 &&
        !DeleteFileW(path.c_str()))
        throw CannotRemoveEntry(ToDisplayAnsi(path));
}

}  // namespace

void CheckOwnFile(const std::string& path) { CheckOwnEntry(ToWide(path)); }

HANDLE PinFolder(const std::string& folder) {
    const std::wstring wideFolder = ToWide(folder);
    const HANDLE pinned = CreateFileW(wideFolder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (pinned == INVALID_HANDLE_VALUE) return pinned;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(pinned, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(pinned);
        return INVALID_HANDLE_VALUE;
    }
    if (IsLinked(pinned, info.dwFileAttributes, wideFolder)) {
        CloseHandle(pinned);
        throw CannotRemoveEntry(folder);
    }
    return pinned;
}

void CheckFolderHoldsOnly(const std::string& folder, const std::vector<std::string>& keep) {
    const std::wstring wideFolder = ToWide(folder);
    const std::vector<std::wstring> wideKeep = WideNames(keep);
    for (const auto& entry : ListFolder(wideFolder)) {
        if (!IsOwnFile(entry, wideKeep)) throw UnexpectedEntry(ToDisplayAnsi(wideFolder + L"\\" + entry.name));
    }
}

std::string TempFolderPath(std::size_t longestTail) {
    wchar_t buffer[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, buffer);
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
    CreateFolderPath(ParentFolderOf(folder));
    CreateDirectoryA(folder.c_str(), nullptr);
}

void ClearWorkFolder(const std::string& folder, const std::vector<std::string>& keep) {
    const std::wstring wideFolder = ToWide(folder);
    const DWORD attributes = GetFileAttributesW(wideFolder.c_str());
    // No folder there (or a file in its way): nothing to clear, and writing
    // the first payload file reports it.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    if (IsReparsePoint(attributes)) throw CannotRemoveEntry(folder);
    const std::vector<std::wstring> wideKeep = WideNames(keep);

    for (const auto& entry : ListFolder(wideFolder)) {
        const std::wstring path = wideFolder + L"\\" + entry.name;
        if (IsOwnFile(entry, wideKeep)) {
            CheckOwnEntry(path);
            continue;
        }
        RemoveEntry(path, entry.attributes);
    }
}
