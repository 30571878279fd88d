#include "error_reporter.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include <windows.h>

#include "module_name.h"
#include "window_station.h"

namespace {

constexpr char BoxTitle[] = "Anwendungsfehler";
constexpr std::size_t MaxModuleNameLength = 63;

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
    // The failures' texts end without a full stop; the box gives every
    // sentence one.
    if (!message.empty() && message.back() != '.') message += '.';
    const std::string moduleName = ModuleFileName(nullptr).substr(0, MaxModuleNameLength);
    const std::string text = std::string("Exception ") + failure.ClassName() + " im Modul " + moduleName + " bei " +
                             CodeAddress(failure.Address()) + ".\n" + message;
    // Without a station that is shown the process ends as after the box.
    if (WindowsCanBeSeen()) MessageBoxA(nullptr, text.c_str(), BoxTitle, MB_ICONERROR | MB_TASKMODAL);
    ExitProcess(1);
}
