#include "entry_removal.h"

#include <vector>

#include <windows.h>

#include "folder_listing.h"
#include "handle_guard.h"
#include "link_detection.h"
#include "sharing_retry.h"
#include "wide_path_text.h"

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

// Deletes the entry open as entry: at once, read-only or not, where the
// system can (Windows 10 1809 on). Elsewhere a read-only flag is cleared
// first and set back where the mark fails or the file keeps other names,
// as the flag is the file's, not the name's.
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

Removal RemoveEntry(const std::wstring& path, const std::wstring& folderFinalPath, std::wstring& stoppedAt) {
    stoppedAt = path;
    Attempt opened = Attempt::Failed;
    // Sharing no deletion: a folder stays where it is while it is emptied.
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
