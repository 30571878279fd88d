/*
 * Lists a folder in batches: each call fills the buffer with records, which are walked by their
 * byte offsets until the system reports that no more files are left.
 */
#include "folder_listing.h"

#include <cstdint>

bool ListFolderByHandle(HANDLE folder, std::vector<FolderEntry>& entries) {
    // Aligned for the records in it.
    std::vector<std::uint64_t> buffer(8 * 1024);
    // The restart class begins at the first entry, wherever an earlier listing through this handle
    // stopped; later rounds continue.
    for (auto kind = FileIdBothDirectoryRestartInfo;; kind = FileIdBothDirectoryInfo) {
        if (!GetFileInformationByHandleEx(folder, kind, buffer.data(),
                                          static_cast<DWORD>(buffer.size() * sizeof buffer[0])))
            return GetLastError() == ERROR_NO_MORE_FILES;
        const auto* record = reinterpret_cast<const std::uint8_t*>(buffer.data());
        for (;;) {
            const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(record);
            // The length is in bytes and no terminator is promised: 10 bytes make 5 characters.
            const std::wstring name(info->FileName, info->FileNameLength / sizeof(wchar_t));
            if (name != L"." && name != L"..") entries.push_back({name, info->FileAttributes});
            if (info->NextEntryOffset == 0) break;
            record += info->NextEntryOffset;
        }
    }
}
