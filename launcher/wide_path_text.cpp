/*
 * Joins and takes apart wide path texts by their backslashes alone.
 */
#include "wide_path_text.h"

std::wstring PathIn(const std::wstring& folder, const std::wstring& name) {
    return (!folder.empty() && folder.back() == L'\\' ? folder : folder + L'\\') + name;
}

// Without a backslash, npos + 1 wraps to 0 and the whole path is returned.
std::wstring NameOf(const std::wstring& path) { return path.substr(path.find_last_of(L'\\') + 1); }

std::wstring LooseForm(const std::wstring& path) {
    std::wstring loose;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = path.find(L'\\', start);
        const std::wstring name = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // A name of dots and spaces only becomes empty by the same wrap, while its backslash
        // stays.
        loose += name.substr(0, name.find_last_not_of(L". ") + 1);
        if (end == std::wstring::npos) return loose;
        loose += L'\\';
        start = end + 1;
    }
}
