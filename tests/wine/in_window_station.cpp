// in_window_station STATION PROGRAM: runs PROGRAM on the desktop "Default"
// of the window station STATION and ends with its exit code, or 255 when it
// cannot be run. A station other than WinSta0 is made here, as a service's
// is: without WSF_VISIBLE, so that nothing on it can be seen.

#include <string>

#include <windows.h>

namespace {

// Makes the station with its desktop; the desktop is made from inside it.
bool MakeStation(const std::string& name) {
    const HWINSTA own = GetProcessWindowStation();
    const HWINSTA station = CreateWindowStationA(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
    if (station == nullptr || !SetProcessWindowStation(station)) return false;
    const HDESK desktop = CreateDesktopA("Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
    SetProcessWindowStation(own);
    return desktop != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 255;
    const std::string station = argv[1];
    if (lstrcmpiA(station.c_str(), "WinSta0") != 0 && !MakeStation(station)) return 255;
    std::string desktop = station + "\\Default";
    std::string commandLine = std::string("\"") + argv[2] + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.lpDesktop = &desktop[0];
    PROCESS_INFORMATION started = {};
    if (!CreateProcessA(argv[2], &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started))
        return 255;
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD exitCode = 255;
    GetExitCodeProcess(started.hProcess, &exitCode);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return static_cast<int>(exitCode);
}
