// A setup program that stays running: started in the working folder, it
// writes ..\setup-running and runs until that file is deleted, or for at
// most two minutes. It writes nothing into the working folder.

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    constexpr char Running[] = "..\\setup-running";
    const HANDLE running = CreateFileA(Running, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    WriteFile(running, "running", 7, &written, nullptr);
    CloseHandle(running);
    for (int waited = 0; waited < 120000 && GetFileAttributesA(Running) != INVALID_FILE_ATTRIBUTES; waited += 20) {
        Sleep(20);
    }
    return 0;
}
