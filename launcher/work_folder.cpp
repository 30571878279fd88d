#include "work_folder.h"

#include <cstring>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include "entry_removal.h"
#include "folder_listing.h"
#include "handle_guard.h"
#include "launcher_errors.h"
#include "link_detection.h"
#include "path_text.h"
#include "relative_create.h"
#include "security_descriptors.h"
#include "sharing_retry.h"
#include "temp_folder.h"
#include "wide_path_text.h"
#include "wide_text.h"

namespace {

// A file of the folder, created and not yet checked, and the handle that
// created it.
struct CreatedFile {
    std::string name;
    HANDLE handle;
};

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
    std::vector<CreatedFile> files;
};

WorkFolderState Folder;

// Attempts at making the folder when someone makes one of the same name
// between its removal and its making.
constexpr int MakeAttempts = 3;
// Blocks in which a file is compared with what was written.
constexpr DWORD CompareBlock = 64 * 1024;
// What the temporary folder is opened for: its descriptor, and the
// creation of the working folder relative to it.
constexpr DWORD TempFolderAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
// The pin: listing, for the last look, and neither writing nor WRITE_DAC.
// Creating entries relative to it asks nothing of the handle: the file
// system checks the folder's descriptor.
constexpr DWORD PinAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;
// A file is written and checked through the handle that created it, and
// deleted through it when its writing fails.
constexpr DWORD CreatedFileAccess = FILE_GENERIC_READ | FILE_GENERIC_WRITE | DELETE;

std::wstring ExtendedFilePath(const std::string& name) { return PathIn(Folder.extendedPath, ToWide(name)); }

// Whether the temporary folder open as folder lies on a local fixed disk
// whose volume keeps descriptors: not on FAT or exFAT, not on a network
// share (\\?\UNC\...), nor on a removable, remote or RAM disk.
bool OnLocalVolumeWithDescriptors(HANDLE folder, const std::wstring& finalPath) {
    DWORD flags = 0;
    if (!GetVolumeInformationByHandleW(folder, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0) ||
        (flags & FILE_PERSISTENT_ACLS) == 0)
        return false;
    const std::wstring drive = finalPath.size() >= 7 && finalPath.rfind(L"\\\\?\\", 0) == 0 && finalPath[5] == L':'
                                   ? finalPath.substr(4, 2) + L"\\"
                                   : std::wstring();
    return !drive.empty() && GetDriveTypeW(drive.c_str()) == DRIVE_FIXED;
}

// Whether no one but the user, Administrators and SYSTEM can change the
// temporary folder open as folder, by its owner and DACL.
bool OnlyTrustedCanChange(HANDLE folder) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(folder, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                        nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    PSID user = nullptr;
    const bool changeable =
        !ConvertStringSidToSidW(Folder.userSid.c_str(), &user) || OthersCanChange(descriptor, user);
    if (user != nullptr) LocalFree(user);
    LocalFree(descriptor);
    return !changeable;
}

// Whether the folder's program `name` runs: a running image cannot be
// deleted, so marking it for deletion and taking the mark back tells, with
// nothing changed. One that another process holds past the retries cannot
// be removed either, and that failure is raised at once.
bool WorkProgramRuns(const std::string& name) {
    Attempt opened = Attempt::Failed;
    const HandleGuard program(OpenExistingWhileInUse(ExtendedFilePath(name), DELETE | FILE_READ_ATTRIBUTES,
                                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                                     FILE_FLAG_OPEN_REPARSE_POINT, opened));
    if (opened == Attempt::InUse) throw WorkFolderNotRemovable(Folder.path);
    BY_HANDLE_FILE_INFORMATION info;
    // A program reached through a link is not marked, not even for a
    // moment: the removal that follows refuses the link.
    if (program.Get() == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(program.Get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
        IsLinked(program.Get(), info.dwFileAttributes, PathIn(Folder.parentFinalPath, Folder.name), ToWide(name)))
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

// Takes the handle of a created file from the folder's list; the caller
// closes it. INVALID_HANDLE_VALUE when the file is not in the list.
HANDLE TakeCreatedFile(const std::string& name) {
    for (auto file = Folder.files.begin(); file != Folder.files.end(); ++file) {
        if (file->name == name) {
            const HANDLE handle = file->handle;
            Folder.files.erase(file);
            return handle;
        }
    }
    return INVALID_HANDLE_VALUE;
}

// Whether the file open as file holds exactly size bytes equal to bytes.
bool Holds(HANDLE file, const std::uint8_t* bytes, std::size_t size) {
    LARGE_INTEGER fileSize;
    const LARGE_INTEGER start = {};
    if (!GetFileSizeEx(file, &fileSize) || static_cast<unsigned long long>(fileSize.QuadPart) != size ||
        !SetFilePointerEx(file, start, nullptr, FILE_BEGIN))
        return false;
    std::vector<std::uint8_t> block(CompareBlock);
    std::size_t compared = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, block.data(), CompareBlock, &got, nullptr)) return false;
        if (got == 0) return compared == size;
        if (got > size - compared || std::memcmp(block.data(), bytes + compared, got) != 0) return false;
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
    Folder.userSid = CurrentUserSid();
    const SecurityDescriptor descriptor(SealedFolderSddl(Folder.userSid));
    if (Folder.userSid.empty() || descriptor.Get() == nullptr) throw CannotProtect(Folder.path);
    // Links in the temporary folder's own path are followed; from here on
    // every entry is made relative to this handle.
    const HandleGuard temp(CreateFileW(ExtendedPath(ToWide(parent)).c_str(), TempFolderAccess,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (temp.Get() == INVALID_HANDLE_VALUE) return;
    Folder.parentFinalPath = FinalPath(temp.Get());
    if (!OnlyTrustedCanChange(temp.Get()) || !OnLocalVolumeWithDescriptors(temp.Get(), Folder.parentFinalPath))
        throw TempFolderUnsafe(parent);
    for (int attempt = 0;; ++attempt) {
        RemoveEarlierFolder(program);
        Folder.pinned = CreateInFolder(temp.Get(), Folder.name, true, descriptor.Get(), PinAccess,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE);
        if (Folder.pinned != INVALID_HANDLE_VALUE) return;
        const DWORD error = GetLastError();
        // Only an elevated administrator may make Administrators the owner.
        if (error == ERROR_INVALID_OWNER || error == ERROR_PRIVILEGE_NOT_HELD) throw CannotProtect(Folder.path);
        // Another folder made in the meantime goes as the earlier one did;
        // any other failure, the first file's creation reports.
        if (error != ERROR_ALREADY_EXISTS) return;
        const DWORD found = GetFileAttributesW(Folder.extendedPath.c_str());
        if (found == INVALID_FILE_ATTRIBUTES || (found & FILE_ATTRIBUTE_DIRECTORY) == 0) return;
        if (attempt + 1 == MakeAttempts) throw WorkFolderNotRemovable(Folder.path);
    }
}

HANDLE CreateWorkFile(const std::string& name) {
    if (Folder.pinned == INVALID_HANDLE_VALUE) return INVALID_HANDLE_VALUE;
    const SecurityDescriptor descriptor(SealedFileSddl(Folder.userSid));
    // Shared with no one: until its check, no other process can open the
    // file for its data, a scanner neither.
    const HANDLE file = CreateInFolder(Folder.pinned, ToWide(name), false, descriptor.Get(), CreatedFileAccess, 0);
    if (file != INVALID_HANDLE_VALUE) Folder.files.push_back({name, file});
    return file;
}

void DiscardWorkFile(const std::string& name) {
    const HandleGuard file(TakeCreatedFile(name));
    FILE_DISPOSITION_INFO disposition = {};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(file.Get(), FileDispositionInfo, &disposition, sizeof disposition);
}

void CheckWorkFile(const std::string& name, const void* bytes, std::size_t size) {
    const HandleGuard file(TakeCreatedFile(name));
    if (file.Get() == INVALID_HANDLE_VALUE || !Holds(file.Get(), static_cast<const std::uint8_t*>(bytes), size))
        throw FileChanged(WorkFilePath(name));
}

void CheckFolderHoldsOnly(const std::vector<std::string>& names) {
    std::vector<FolderEntry> entries;
    if (Folder.pinned == INVALID_HANDLE_VALUE || !ListFolderByHandle(Folder.pinned, entries))
        throw FileChanged(Folder.path);
    for (const auto& entry : entries) {
        if (!IsOwnFile(entry, names)) throw UnexpectedEntry(DisplayPath(PathIn(Folder.extendedPath, entry.name)));
    }
}

void HandWorkFolderTo(HANDLE process) {
    HANDLE copy = nullptr;
    // The launcher's own handle is closed whatever comes of it.
    const bool handed = DuplicateHandle(GetCurrentProcess(), Folder.pinned, process, &copy, 0, FALSE,
                                        DUPLICATE_SAME_ACCESS | DUPLICATE_CLOSE_SOURCE) != FALSE;
    Folder.pinned = INVALID_HANDLE_VALUE;
    if (!handed && WaitForSingleObject(process, 0) != WAIT_OBJECT_0) throw FolderNotHandedOver(Folder.path);
}
