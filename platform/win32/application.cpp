/*
 * Registers a window class and creates its one window in the constructor, with the default
 * procedure answering the messages. The handle is kept for SetTitle and the destructor; both test
 * it first, since a failed creation leaves it null.
 */
#include "application.h"

#include "module_name.h"

namespace {

constexpr char WindowClassName[] = "TApplication";

// The default title: the program's file name without folder and extension.
std::string ModuleBaseName(HINSTANCE instance) {
    std::string name = ModuleFileName(instance);
    // Only the last dot cuts: "Setup.v2.exe" gives "Setup.v2", and a name without a dot stays
    // whole.
    const auto dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

}  // namespace

TApplication* Application = nullptr;

TApplication::TApplication(HINSTANCE instance) {
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, "MAINICON");
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.lpszClassName = WindowClassName;
    RegisterClassA(&windowClass);

    // On a 1920 by 1080 screen this gives 960 and 540; with zero size the window's corner is also
    // its centre.
    const int left = GetSystemMetrics(SM_CXSCREEN) / 2;
    const int top = GetSystemMetrics(SM_CYSCREEN) / 2;
    window_ = CreateWindowExA(0, WindowClassName, ModuleBaseName(instance).c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE,
                              left, top, 0, 0, nullptr, nullptr, instance, nullptr);
}

TApplication::~TApplication() {
    if (window_ != nullptr) DestroyWindow(window_);
}

void TApplication::Initialize() {}

void TApplication::SetTitle(const std::string& title) {
    if (window_ != nullptr) SetWindowTextA(window_, title.c_str());
}

void TApplication::Run() {}
