#include "work_folder.h"

#include <cstring>

#include <windows.h>
#include <aclapi.h>

#include "entry_removal.h"
#include "handle_guard.h"
#include "launcher_errors.h"
#include "path_text.h"
#include "security_descriptors.h"
#include "sharing_retry.h"
#include "temp_folder.h"
#include "wide_text.h"

namespace {

struct WorkFolderState {
    // As given, in its extended wide form, and its own name.
    std::string path;
    std::wstring extendedPath;
    std::wstring name;
    // The real path of the folder that holds it, links followed: only the
    // working folder and what lies below it are checked for links.
    std::wstring parentFinalPath;
    // The user whom the descriptors name.
    std::wstring userSid;
    HANDLE pinned = INVALID_HANDLE_VALUE;
    bool keepsDescriptors = false;
};

WorkFolderState Folder;

// Attempts at making the folder when someone makes one of the same name
// between its removal and its making.
constexpr int MakeAttempts = 3;
// Blocks in which a file is compared with what was written.
constexpr DWORD CompareBlock = 64 * 1024;

std::wstring ExtendedFilePath(const std::string& name) { return PathIn(Folder.extendedPath, ToWide(name)); }

// Whether the program `name` of the folder runs: a running image cannot be
// deleted, and a probe that marks it for deletion and takes the mark back
// tells. Nothing is changed. A program that another process still holds
// after the retries cannot be removed either, and the removal's failure is
// raised at once.
bool WorkProgramRuns(const std::string& name) {
    Attempt opened = Attempt::Failed;
    const HandleGuard program(OpenExistingWhileInUse(ExtendedFilePath(name), DELETE | FILE_READ_ATTRIBUTES,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                     FILE_FLAG_OPEN_REPARSE_POINT, opened));
    if (opened == Attempt::InUse) throw WorkFolderNotRemovable(Folder.path);
    BY_HANDLE_FILE_INFORMATION info;
    if (program.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(program.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return false;
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(program.Get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        disposition.DeleteFile = FALSE;
        SetFileInformationByHandle(program.Get(), FileDispositionInfo, &disposition, sizeof disposition);
        return false;
    }
    // The file system refuses to delete a file mapped as a running image.
    return GetLastError() == ERROR_ACCESS_DENIED;
}

void Remove(const std::wstring& path, const std::wstring& folderFinalPath) {
    std::wstring stoppedAt;
    switch (RemoveEntry(path, folderFinalPath, stoppedAt)) {
        case Removal::Done:
            return;
        case Removal::Linked:
            throw LinkRefused(DisplayPath(stoppedAt));
        case Removal::Failed:
            throw WorkFolderNotRemovable(Folder.path);
    }
}

// Removes the folder that stands at the working folder's path, if any; a
// file there is left for the first write to report. The program goes first:
// one that runs cannot be deleted, and then nothing else has been touched.
void RemoveEarlierFolder(const std::string& program) {
    const DWORD attributes = GetFileAttributesW(Folder.extendedPath.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) return;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
        GetFileAttributesW(ExtendedFilePath(program).c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (WorkProgramRuns(program)) throw InstallationRuns();
        // Checked against where the folder should be, so that a folder that
        // is a link refuses the removal rather than passing it to its target.
        Remove(ExtendedFilePath(program), PathIn(Folder.parentFinalPath, Folder.name));
    }
    Remove(Folder.extendedPath, Folder.parentFinalPath);
}

// Opens the folder that was just made so that, while the handle is held,
// it can be neither renamed nor removed (no delete sharing), and checks
// through the handle that it is a folder and no link. The handle may change
// the folder's descriptor.
void PinFolder() {
    Attempt opened = Attempt::Failed;
    const HANDLE pinned = OpenExistingWhileInUse(
        Folder.extendedPath, FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | WRITE_DAC,
        FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, opened);
    if (opened == Attempt::InUse) throw WorkFolderInUse(Folder.path);
    if (pinned == INVALID_HANDLE_VALUE) return;
    Folder.pinned = pinned;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(pinned, &info) ||
        IsLinked(pinned, info.dwFileAttributes, Folder.parentFinalPath, Folder.name))
        throw LinkRefused(Folder.path);
    DWORD flags = 0;
    Folder.keepsDescriptors =
        GetVolumeInformationByHandleW(pinned, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) &&
        (flags & FILE_PERSISTENT_ACLS) != 0;
}

void SetDescriptor(HANDLE handle, const std::wstring& sddl, const std::string& path) {
    const SecurityDescriptor descriptor(sddl);
    if (descriptor.Dacl() == nullptr ||
        SetSecurityInfo(handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                        nullptr, nullptr, descriptor.Dacl(), nullptr) != ERROR_SUCCESS)
        throw CannotProtect(path);
}

// Whether the file open as file holds exactly size bytes equal to bytes:
// Done when it does, InUse when a read met a range that another process has
// locked, Failed otherwise.
Attempt Holds(HANDLE file, const std::uint8_t* bytes, std::size_t size) {
    LARGE_INTEGER fileSize;
    if (!GetFileSizeEx(file, &fileSize) || static_cast<unsigned long long>(fileSize.QuadPart) != size)
        return Attempt::Failed;
    std::vector<std::uint8_t> block(CompareBlock);
    std::size_t compared = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block.data(), CompareBlock, &got, nullptr)) return AttemptOf(false);
        if (got == 0) return compared == size ? Attempt::Done : Attempt::Failed;
        if (got > size - compared || std::memcmp(block.data(), bytes + compared, got) != 0) return Attempt::Failed;
        compared += got;
    }
}

// Whether the entry is a plain file named in names (matched without case).
bool IsOwnFile(const FolderEntry& entry, const std::vector<std::string>& names) {
    if ((entry.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) return false;
    for (const auto& name : names) {
        if (CompareStringOrdinal(entry.name.c_str(), -1, ToWide(name).c_str(), -1, TRUE) == CSTR_EQUAL) return true;
    }
    return false;
}

}  // namespace

void SetWorkFolder(const std::string& path) {
    Folder.path = path;
    Folder.extendedPath = ExtendedPath(ToWide(path));
    Folder.name = Folder.extendedPath.substr(Folder.extendedPath.find_last_of(L'\\') + 1);
}

const std::string& WorkFolderPath() { return Folder.path; }

std::string WorkFilePath(const std::string& name) { return WithTrailingBackslash(Folder.path) + name; }

void MakeWorkFolderFresh(const std::string& program) {
    const std::string parent = ParentFolderOf(Folder.path);
    CreateFolderPath(parent);
    Folder.parentFinalPath = ResolvedFolderPath(ExtendedPath(ToWide(parent)));
    Folder.userSid = CurrentUserSid();
    const SecurityDescriptor descriptor(WorkFolderSddl(Folder.userSid));
    if (Folder.userSid.empty() || descriptor.Get() == nullptr) throw CannotProtect(Folder.path);
    SECURITY_ATTRIBUTES attributes = {sizeof attributes, descriptor.Get(), FALSE};
    for (int attempt = 0;; ++attempt) {
        RemoveEarlierFolder(program);
        if (CreateDirectoryW(Folder.extendedPath.c_str(), &attributes)) break;
        // Another folder made in the meantime goes as the earlier one did;
        // any other failure, the first write reports.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return;
        const DWORD found = GetFileAttributesW(Folder.extendedPath.c_str());
        if (found == INVALID_FILE_ATTRIBUTES || (found & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
        if (attempt + 1 == MakeAttempts) throw WorkFolderNotRemovable(Folder.path);
    }
    PinFolder();
}

void LockWorkFolder(const std::vector<std::string>& names) {
    if (!Folder.keepsDescriptors) return;
    for (const auto& name : names) {
        // Asks for no access to the data and shares everything, so no other
        // handle of the file can refuse it.
        const HandleGuard file(CreateFileW(ExtendedFilePath(name).c_str(), READ_CONTROL | WRITE_DAC,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        if (file.Get() == INVALID_HANDLE_VALUE) throw CannotProtect(WorkFilePath(name));
        SetDescriptor(file.Get(), LockedFileSddl(Folder.userSid), WorkFilePath(name));
    }
    SetDescriptor(Folder.pinned, LockedFolderSddl(Folder.userSid), Folder.path);
}

void CheckWorkFile(const std::string& name, const void* bytes, std::size_t size) {
    // Read sharing only: a handle that someone opened for writing before the
    // lock makes the check fail instead of outliving it. Such a handle that
    // is closed within the retries, a scanner's, is waited for; one that
    // stays is named as a file in use, not as a changed one.
    const Attempt checked = RetryWhileInUse([&] {
        const HandleGuard file(CreateFileW(ExtendedFilePath(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                           OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN,
                                           nullptr));
        if (file.Get() == INVALID_HANDLE_VALUE) return AttemptOf(false);
        return Holds(file.Get(), static_cast<const std::uint8_t*>(bytes), size);
    });
    if (checked == Attempt::InUse) throw FileInUse(WorkFilePath(name));
    if (checked == Attempt::Failed) throw FileChanged(WorkFilePath(name));
}

void CheckFolderHoldsOnly(const std::vector<std::string>& names) {
    std::vector<FolderEntry> entries;
    if (Folder.pinned == INVALID_HANDLE_VALUE || !ListFolderByHandle(Folder.pinned, entries))
        throw FileChanged(Folder.path);
    for (const auto& entry : entries) {
        if (!IsOwnFile(entry, names)) throw UnexpectedEntry(DisplayPath(PathIn(Folder.extendedPath, entry.name)));
    }
}

void ReleaseWorkFolder() {
    if (Folder.pinned != INVALID_HANDLE_VALUE) CloseHandle(Folder.pinned);
    Folder.pinned = INVALID_HANDLE_VALUE;
}
