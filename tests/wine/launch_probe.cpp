// launch_probe PATH: asks the shell to open PATH in its own folder, as the
// launcher does, and ends with the value that ShellExecuteA returned (33 or
// more: started).
// launch_probe --short PATH prints the short form of PATH instead. Without
// arguments it ends at once, so that it can be its own target.

#include <cstdio>
#include <cstring>
#include <string>

#include <windows.h>
#include <shellapi.h>

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--short") == 0) {
        char shortPath[MAX_PATH];
        if (GetShortPathNameA(argv[2], shortPath, MAX_PATH) == 0) return 1;
        std::puts(shortPath);
        return 0;
    }
    if (argc != 2) return 0;
    std::string folder = argv[1];
    folder.erase(folder.find_last_of('\\'));
    const auto launched =
        reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", argv[1], "", folder.c_str(), SW_SHOW));
    return static_cast<int>(launched);
}
