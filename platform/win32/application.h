#pragma once

#include <string>

#include <windows.h>

// The application object and its window: a visible top-level pop-up window
// of zero size in the middle of the screen, whose caption is the title. It
// gives the process its taskbar entry. A window that cannot be created (Wine
// without a display, for one) is passed over, and with it the title.
class TApplication {
public:
    explicit TApplication(HINSTANCE instance);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Calls the start-up hook; none is ever registered, so it changes nothing.
    void Initialize();
    void SetTitle(const std::string& title);
    // Runs until the main form closes; with no main form it returns at once.
    void Run();

private:
    HWND window_ = nullptr;
};

// The one application object, created by the start-up before the program runs.
extern TApplication* Application;
