#include "work_folder.h"

#include <cstdint>

#include <windows.h>

#include "ansi_path.h"
#include "handle_guard.h"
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

constexpr wchar_t ExtendedPrefix[] = L"\\\\?\\";
constexpr wchar_t ExtendedUncPrefix[] = L"\\\\?\\UNC\\";

// The form of an absolute path that the file calls take as it stands: no
// trailing dot or space is dropped from a name, and no length limit applies.
std::wstring ExtendedPath(const std::wstring& path) {
    if (path.rfind(ExtendedPrefix, 0) == 0) return path;
    if (path.rfind(L"\\\\", 0) == 0) return ExtendedUncPrefix + path.substr(2);
    return ExtendedPrefix + path;
}

// A path as messages show it, without the extended prefix.
std::string DisplayPath(const std::wstring& path) {
    if (path.rfind(ExtendedUncPrefix, 0) == 0) return ToDisplayAnsi(L"\\\\" + path.substr(8));
    if (path.rfind(ExtendedPrefix, 0) == 0) return ToDisplayAnsi(path.substr(4));
    return ToDisplayAnsi(path);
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
        throw CannotRemoveEntry(DisplayPath(folder));
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") entries.push_back({name, found.dwFileAttributes});
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return entries;
}

// The entries of the folder open as folder, listed through its handle: a
// listing by path would have to open the folder again, which its own handle
// with delete access refuses (Wine lists without delete sharing).
std::vector<FolderEntry> ListFolderByHandle(HANDLE folder, const std::wstring& path) {
    std::vector<FolderEntry> entries;
    // Aligned for the records in it.
    std::vector<std::uint64_t> buffer(8 * 1024);
    for (auto kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size() * sizeof buffer[0]))) {
            if (GetLastError() == ERROR_NO_MORE_FILES) return entries;
            throw CannotRemoveEntry(DisplayPath(path));
        }
        const auto* record = reinterpret_cast<const std::uint8_t*>(buffer.data());
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({name, info->FileAttributes});
            if (info->NextEntryOffset == 0) break;
            record += info->NextEntryOffset;
        }
    }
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

// The real path of the folder at path, empty when it is not known.
std::wstring FinalFolderPath(const std::wstring& path) {
    const HandleGuard folder(OpenForAttributes(path));
    return folder.Get() == INVALID_HANDLE_VALUE ? std::wstring() : FinalPath(folder.Get());
}

// The path with the dots and spaces that end any of its names dropped. Wine
// gives real paths without some of them, the last name's and others.
std::wstring LooseForm(const std::wstring& path) {
    std::wstring loose;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(L'\\', start);
        const std::wstring name = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        loose += name.substr(0, name.find_last_not_of(L". ") + 1);
        if (end == std::wstring::npos) return loose;
        loose += L'\\';
        start = end + 1;
    }
}

// Whether the entry `name`, open as entry, is a link of any kind: a reparse
// point, or a file whose real path is not its folder's real path followed by
// its own name. Wine shows a Unix link to a file as the file it names, and
// only its real path tells.
bool IsLinked(HANDLE entry, DWORD attributes, const std::wstring& folderFinalPath, const std::wstring& name) {
    if (IsReparsePoint(attributes)) return true;
    const std::wstring entryPath = FinalPath(entry);
    if (folderFinalPath.empty() || entryPath.empty()) return false;
    const std::wstring ownPath = LooseForm(WithTrailingBackslashW(folderFinalPath) + name);
    return CompareStringOrdinal(LooseForm(entryPath).c_str(), -1, ownPath.c_str(), -1, TRUE) != CSTR_EQUAL;
}

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

// The folder that holds the entry at path; a drive's root keeps its
// backslash, without which it would name the volume itself.
std::wstring FolderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L'\\');
    return path.substr(0, slash > 0 && path[slash - 1] == L':' ? slash + 1 : slash);
}

// Removes the entry at path (an extended path) through a handle of its own:
// it is opened without following a link, checked through the handle, and
// deleted through it, so that no link can send the deletion elsewhere. The
// handle shares no deletion, so that a folder stays where it is while its
// entries go first. A link of any kind, or an entry that cannot be removed,
// raises EOSError naming it; Wine's DeleteFile acts on a link's target, so a
// link is never deleted.
void RemoveEntry(const std::wstring& path, const std::wstring& folderFinalPath) {
    const HandleGuard entry(CreateFileW(path.c_str(),
                                        DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION info;
    if (entry.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(entry.Get(), &info) ||
        IsLinked(entry.Get(), info.dwFileAttributes, folderFinalPath, NameOf(path)))
        throw CannotRemoveEntry(DisplayPath(path));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        const std::wstring finalPath = FinalPath(entry.Get());
        for (const auto& inner : ListFolderByHandle(entry.Get(), path)) {
            RemoveEntry(path + L"\\" + inner.name, finalPath);
        }
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) {
        FILE_BASIC_INFO basic = {};
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        SetFileInformationByHandle(entry.Get(), FileBasicInfo, &basic, sizeof basic);
    }
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(entry.Get(), FileDispositionInfo, &disposition, sizeof disposition))
        throw CannotRemoveEntry(DisplayPath(path));
}

// Looks at an entry that the program is about to write. A link is refused
// like any other; a file with a second name elsewhere loses this name, so
// that the write cannot reach the other one. An entry that cannot be looked
// at is left to its own write.
void CheckOwnEntry(const std::wstring& path, const std::wstring& folderFinalPath) {
    BY_HANDLE_FILE_INFORMATION info;
    bool linked = false;
    {
        const HandleGuard entry(OpenForAttributes(path));
        if (entry.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(entry.Get(), &info)) return;
        linked = IsLinked(entry.Get(), info.dwFileAttributes, folderFinalPath, NameOf(path));
    }
    if (linked) throw CannotRemoveEntry(DisplayPath(path));
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && info.nNumberOfLinks > 1) {
        RemoveEntry(path, folderFinalPath);
    }
}

}  // namespace

void CheckOwnFile(const std::string& path) {
    const std::wstring wide = ExtendedPath(ToWide(path));
    CheckOwnEntry(wide, FinalFolderPath(FolderOf(wide)));
}

HANDLE PinFolder(const std::string& folder) {
    const std::wstring wideFolder = ExtendedPath(ToWide(folder));
    const HANDLE pinned = CreateFileW(wideFolder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (pinned == INVALID_HANDLE_VALUE) return pinned;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(pinned, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        CloseHandle(pinned);
        return INVALID_HANDLE_VALUE;
    }
    if (IsLinked(pinned, info.dwFileAttributes, FinalFolderPath(FolderOf(wideFolder)), NameOf(wideFolder))) {
        CloseHandle(pinned);
        throw CannotRemoveEntry(folder);
    }
    return pinned;
}

void CheckFolderHoldsOnly(const std::string& folder, const std::vector<std::string>& keep) {
    const std::wstring wideFolder = ExtendedPath(ToWide(folder));
    const std::vector<std::wstring> wideKeep = WideNames(keep);
    for (const auto& entry : ListFolder(wideFolder)) {
        if (!IsOwnFile(entry, wideKeep)) throw UnexpectedEntry(DisplayPath(wideFolder + L"\\" + entry.name));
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
    const std::wstring wideFolder = ExtendedPath(ToWide(folder));
    const DWORD attributes = GetFileAttributesW(wideFolder.c_str());
    // No folder there (or a file in its way): nothing to clear, and writing
    // the first payload file reports it.
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
    if (IsReparsePoint(attributes)) throw CannotRemoveEntry(folder);
    const std::vector<std::wstring> wideKeep = WideNames(keep);
    const std::wstring folderFinalPath = FinalFolderPath(wideFolder);

    for (const auto& entry : ListFolder(wideFolder)) {
        const std::wstring path = wideFolder + L"\\" + entry.name;
        if (IsOwnFile(entry, wideKeep)) {
            CheckOwnEntry(path, folderFinalPath);
        } else {
            RemoveEntry(path, folderFinalPath);
        }
    }
}
