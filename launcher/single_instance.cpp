#include "single_instance.h"

#include "launcher_errors.h"

HANDLE HoldLauncherMutex(const std::string& name) {
    const std::string fullName = "Local\\" + name;
    const HANDLE mutex = CreateMutexA(nullptr, FALSE, fullName.c_str());
    if (mutex == nullptr) throw InstallationRuns();
    // An abandoned mutex belonged to a launcher that has ended: it is ours.
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        throw InstallationRuns();
    }
    return mutex;
}
