#include "error_reporter.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr char BoxTitle[] = "Anwendungsfehler";
constexpr std::size_t MaxModuleNameLength = 63;

std::string ModuleFileName() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name = path;
    const auto slash = name.find_last_of("\\/:");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return name.substr(0, MaxModuleNameLength);
}

// The address is counted from the program's image base, so that it is the
// same in every run and fits eight digits on 64-bit Windows too.
std::string CodeAddress(const void* address) {
    const auto image = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
    const auto offset = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(address) - image);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08X", static_cast<unsigned>(offset));
    return digits;
}

}  // namespace

// The text is built whole, however long a path inside it is: no fixed buffer.
[[noreturn]] void ReportUnhandledException(const Exception& failure) {
    std::string message = failure.Message();
    if (!message.empty() && message.back() != '.') message += '.';
    const std::string text = std::string("Exception ") + failure.ClassName() + " im Modul " + ModuleFileName() +
                             " bei " + CodeAddress(failure.Address()) + ".\n" + message;
    MessageBoxA(nullptr, text.c_str(), BoxTitle, MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}
