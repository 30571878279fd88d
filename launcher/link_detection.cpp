/*
 * Recognises a link by its reparse attribute or, where both real paths are known, by a path other
 * than the folder's plus the entry's name.
 */
#include "link_detection.h"

#include "wide_path_text.h"

std::wstring FinalPath(HANDLE handle) {
    // This size counts the terminator, the second call's length does not; a length of size or more
    // means the path grew in between.
    const DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, FILE_NAME_NORMALIZED);
    if (size == 0) return std::wstring();
    std::wstring path(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], size, FILE_NAME_NORMALIZED);
    if (length == 0 || length >= size) return std::wstring();
    path.resize(length);
    return path;
}

bool IsLinked(HANDLE entry, DWORD attributes, const std::wstring& folderFinalPath, const std::wstring& name) {
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return true;
    const std::wstring entryPath = FinalPath(entry);
    if (folderFinalPath.empty() || entryPath.empty()) return false;
    const std::wstring ownPath = LooseForm(PathIn(folderFinalPath, name));
    // Case is ignored; a failed comparison returns 0, which also counts as a link.
    return CompareStringOrdinal(LooseForm(entryPath).c_str(), -1, ownPath.c_str(), -1, TRUE) != CSTR_EQUAL;
}
