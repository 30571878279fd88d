#include "sharing_retry.h"

namespace {

// The pauses start short, as most scans of a file of the set end within a
// fraction of a second, and double up to a second, so that a scan of the
// whole set on a busy machine is waited out with few attempts. They end
// after about 10 seconds in all (13 retries, 9.55 s): the launcher shows
// nothing while it waits, and a user who has seen nothing for longer takes
// it for hung. A scanner that holds a file for longer (up to its own limit
// of most of a minute) has found something in it, and then the run ends in
// the box that names the file.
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
