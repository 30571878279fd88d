/*
 * Every failure on the Windows path, whether the command line cannot be split, is too short or
 * does not convert, leaves the narrow argument as the result.
 */
#include "argument_text.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

std::string ArgumentAsUtf8(char** argv, int index) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) {
        return argv[index];
    }
    std::string utf8 = argv[index];
    if (index < count) {
        // With length -1 the size includes the terminating null, so "abc" gives 4.
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, nullptr, 0, nullptr, nullptr);
        if (size > 0) {
            utf8.assign(static_cast<std::size_t>(size), '\0');
            WideCharToMultiByte(CP_UTF8, 0, wide[index], -1, utf8.data(), size, nullptr, nullptr);
            utf8.pop_back();  // the terminator
        }
    }
    LocalFree(wide);
    return utf8;
}
#else
std::string ArgumentAsUtf8(char** argv, int index) {
    return argv[index];
}
#endif
