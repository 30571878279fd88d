/*
 * Keeps what follows the last separator of the module's path.
 */
#include "module_name.h"

std::string ModuleFileName(HMODULE module) {
    // Zeroed, so that a failed call gives an empty name.
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(module, path, MAX_PATH);
    std::string name = path;
    const auto slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name;
}
