#include "argument_text.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>

#include <memory>

std::string ArgumentAsUtf8(char** argv, int index) {
    int count = 0;
    const std::unique_ptr<LPWSTR, HLOCAL (*)(HLOCAL)> wide(CommandLineToArgvW(GetCommandLineW(), &count), LocalFree);
    if (!wide || index >= count) {
        return argv[index];
    }
    const wchar_t* text = wide.get()[index];
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return argv[index];
    }
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
    utf8.pop_back();  // the terminator
    return utf8;
}
#else
std::string ArgumentAsUtf8(char** argv, int index) {
    return argv[index];
}
#endif
