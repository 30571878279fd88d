#include "window_station.h"

#include <windows.h>

bool WindowsCanBeSeen() {
    const HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags = {};
    DWORD needed = 0;
    // A station whose flags cannot be read is taken as shown: a window is held
    // back only where it is known that no one can see it.
    if (station == nullptr || !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}
