#include "ansi_path.h"

#include <windows.h>

bool ToExactAnsi(const std::wstring& wide, unsigned codePage, std::string& ansi) {
    if (wide.empty()) return false;
    const int length = static_cast<int>(wide.size());
    // Where the ANSI code page is UTF-8 (the "worldwide language support"
    // option), WideCharToMultiByte refuses WC_NO_BEST_FIT_CHARS and a default
    // character flag; every character but a lone surrogate has a UTF-8
    // form, and WC_ERR_INVALID_CHARS refuses that.
    if (codePage == CP_UTF8) {
        const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.c_str(), length, nullptr, 0,
                                             nullptr, nullptr);
        if (size <= 0) return false;
        ansi.assign(static_cast<std::size_t>(size), '\0');
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.c_str(), length, &ansi[0], size, nullptr,
                                   nullptr) == size;
    }
    BOOL usedDefault = FALSE;
    const int size =
        WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.c_str(), length, nullptr, 0, nullptr, &usedDefault);
    if (size <= 0 || usedDefault) return false;
    ansi.assign(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, wide.c_str(), length, &ansi[0], size, nullptr, &usedDefault);
    return !usedDefault;
}
