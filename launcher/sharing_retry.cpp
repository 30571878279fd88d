#include "sharing_retry.h"

namespace {

// The pauses start short, as most scans of a file end within a fraction of
// a second, and double up to a second, to wait out a scan of the whole set
// in few attempts. They stop at 10 s in all (13 retries, 9.55 s), as the
// launcher shows nothing meanwhile and would look hung; a scanner that holds
// a file longer has found something in it, and the box names the file.
constexpr DWORD FirstPause = 50;
constexpr DWORD LongestPause = 1000;
constexpr DWORD PauseBudget = 10000;

DWORD PauseAt(int retry) {
    DWORD pause = FirstPause;
    for (int i = 0; i < retry && pause < LongestPause; ++i) pause *= 2;
    return pause < LongestPause ? pause : LongestPause;
}

}  // namespace

Attempt AttemptOf(bool succeeded) {
    if (succeeded) return Attempt::Done;
    const DWORD error = GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ? Attempt::InUse : Attempt::Failed;
}

bool PauseBeforeRetry(int retry) {
    DWORD paused = 0;
    for (int i = 0; i < retry; ++i) paused += PauseAt(i);
    if (paused + PauseAt(retry) > PauseBudget) return false;
    // The caller may still read the failure's code.
    const DWORD error = GetLastError();
    Sleep(PauseAt(retry));
    SetLastError(error);
    return true;
}

HANDLE OpenExistingWhileInUse(const std::wstring& path, DWORD access, DWORD sharing, DWORD flags, Attempt& outcome) {
    HANDLE opened = INVALID_HANDLE_VALUE;
    outcome = RetryWhileInUse([&] {
        opened = CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, flags, nullptr);
        return AttemptOf(opened != INVALID_HANDLE_VALUE);
    });
    return opened;
}
