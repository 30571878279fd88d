#include "entry_removal.h"

#include <cstdint>
#include <vector>

#include "handle_guard.h"
#include "sharing_retry.h"

namespace {

// FileDispositionInfoEx and its flags (Windows 10 1809 and later), which the
// headers declare only for builds that need that system.
constexpr auto DispositionInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(21);
constexpr DWORD DispositionDelete = 0x1;
constexpr DWORD DispositionPosixSemantics = 0x2;
constexpr DWORD DispositionIgnoreReadOnly = 0x10;
struct DispositionInfoExRecord {
    DWORD flags;
};

bool IsReparsePoint(DWORD attributes) { return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0; }

std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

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

void SetAttributes(HANDLE file, DWORD attributes) {
    FILE_BASIC_INFO basic = {};
    basic.FileAttributes = attributes;
    SetFileInformationByHandle(file, FileBasicInfo, &basic, sizeof basic);
}

bool MarkForDeletion(HANDLE entry) {
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

// Deletes the entry open as entry, whose information is info. Where the
// system has it (Windows 10 1809 and later), the name goes at once even
// while a scanner holds the file with delete sharing, and a read-only file
// goes as it is. Elsewhere a read-only file has its flag cleared first,
// through a handle of its own; as the flag belongs to the file and not to
// the name, it is set back once the name is marked where the file has other
// names, and wherever the mark fails.
bool DeleteOpenEntry(HANDLE entry, const std::wstring& path, const BY_HANDLE_FILE_INFORMATION& info) {
    DispositionInfoExRecord posix = {DispositionDelete | DispositionPosixSemantics | DispositionIgnoreReadOnly};
    if (SetFileInformationByHandle(entry, DispositionInfoEx, &posix, sizeof posix)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_INVALID_PARAMETER && error != ERROR_INVALID_FUNCTION && error != ERROR_NOT_SUPPORTED)
        return false;
    const DWORD attributes = info.dwFileAttributes;
    if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return MarkForDeletion(entry);
    const HandleGuard writable(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
    SetAttributes(writable.Get(), (attributes & ~FILE_ATTRIBUTE_READONLY) | FILE_ATTRIBUTE_NORMAL);
    const bool marked = MarkForDeletion(entry);
    if (!marked || info.nNumberOfLinks > 1) {
        // The mark's error, not the restore's, tells what happened.
        const DWORD markError = GetLastError();
        SetAttributes(writable.Get(), attributes);
        SetLastError(markError);
    }
    return marked;
}

}  // namespace

bool ListFolderByHandle(HANDLE folder, std::vector<FolderEntry>& entries) {
    // Aligned for the records in it.
    std::vector<std::uint64_t> buffer(8 * 1024);
    for (auto kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size() * sizeof buffer[0])))
            return GetLastError() == ERROR_NO_MORE_FILES;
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

std::wstring PathIn(const std::wstring& folder, const std::wstring& name) {
    return (!folder.empty() && folder.back() == L'\\' ? folder : folder + L'\\') + name;
}

std::wstring FinalPath(HANDLE handle) {
    const DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0) return std::wstring();
    std::wstring path(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size) return std::wstring();
    path.resize(length);
    return path;
}

bool IsLinked(HANDLE entry, DWORD attributes, const std::wstring& folderFinalPath, const std::wstring& name) {
    if (IsReparsePoint(attributes)) return true;
    const std::wstring entryPath = FinalPath(entry);
    if (folderFinalPath.empty() || entryPath.empty()) return false;
    const std::wstring ownPath = LooseForm(PathIn(folderFinalPath, name));
    return CompareStringOrdinal(LooseForm(entryPath).c_str(), -1, ownPath.c_str(), -1, TRUE) != CSTR_EQUAL;
}

Removal RemoveEntry(const std::wstring& path, const std::wstring& folderFinalPath, std::wstring& stoppedAt) {
    stoppedAt = path;
    Attempt opened = Attempt::Failed;
    const HandleGuard entry(OpenExistingWhileInUse(path, DELETE | FILE_READ_ATTRIBUTES | FILE_LIST_DIRECTORY,
                                                   FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                   FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, opened));
    BY_HANDLE_FILE_INFORMATION info;
    if (entry.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(entry.Get(), &info)) {
        return Removal::Failed;
    }
    if (IsLinked(entry.Get(), info.dwFileAttributes, folderFinalPath, NameOf(path))) return Removal::Linked;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        std::vector<FolderEntry> entries;
        if (!ListFolderByHandle(entry.Get(), entries)) return Removal::Failed;
        const std::wstring finalPath = FinalPath(entry.Get());
        for (const auto& inner : entries) {
            const Removal removal = RemoveEntry(path + L"\\" + inner.name, finalPath, stoppedAt);
            if (removal != Removal::Done) return removal;
        }
        stoppedAt = path;
    }
    const Attempt deleted =
        RetryWhileInUse([&] { return AttemptOf(DeleteOpenEntry(entry.Get(), path, info)); });
    return deleted == Attempt::Done ? Removal::Done : Removal::Failed;
}
