/*
 * Converts text between the ANSI code page and UTF-16, and adds or strips the extended path
 * prefix. Each conversion calls the system twice, first for the size and then to fill a string of
 * that size.
 */
#include "wide_text.h"

#include <windows.h>

namespace {

constexpr wchar_t ExtendedPrefix[] = L"\\\\?\\";
constexpr wchar_t ExtendedUncPrefix[] = L"\\\\?\\UNC\\";

}  // namespace

std::wstring ToWide(const std::string& ansi) {
    // The system call rejects a length of 0, so empty text is answered here.
    if (ansi.empty()) return std::wstring();
    const int size = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), &wide[0], size);
    return wide;
}

std::string ToDisplayAnsi(const std::wstring& wide) {
    if (wide.empty()) return std::string();
    const int size =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &ansi[0], size, nullptr, nullptr);
    return ansi;
}

std::wstring ExtendedPath(const std::wstring& path) {
    // Tested first, as an extended path also begins with two backslashes and would otherwise pass
    // for a share.
    if (path.rfind(ExtendedPrefix, 0) == 0) return path;
    if (path.rfind(L"\\\\", 0) == 0) return ExtendedUncPrefix + path.substr(2);
    return ExtendedPrefix + path;
}

std::string DisplayPath(const std::wstring& path) {
    // The longer prefix, 8 characters, begins with the shorter one of 4, so it has to be tested
    // first.
    if (path.rfind(ExtendedUncPrefix, 0) == 0) return ToDisplayAnsi(L"\\\\" + path.substr(8));
    if (path.rfind(ExtendedPrefix, 0) == 0) return ToDisplayAnsi(path.substr(4));
    return ToDisplayAnsi(path);
}
