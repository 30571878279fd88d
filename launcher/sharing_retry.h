#pragma once

#include <string>

#include <windows.h>

// Calls that another process's handle makes fail for a moment, tried again.
// A user-mode scanner may hold a file just written or about to be opened,
// without sharing, for as long as its scan takes: calls then fail with
// ERROR_SHARING_VIOLATION (ERROR_LOCK_VIOLATION in a locked range) until it
// closes the handle. Every other failure stands at once.

// What one attempt came to.
enum class Attempt { Done, InUse, Failed };

// Done when the call succeeded, else InUse or Failed by GetLastError().
Attempt AttemptOf(bool succeeded);

// Pauses before the retry-th retry (from 0) and returns true, or returns
// false at once when the pauses so far have used up the budget.
bool PauseBeforeRetry(int retry);

// Calls attempt() until it comes to Done or Failed, or comes to InUse once
// the budget is spent, and returns that last outcome. attempt returns an
// Attempt; it must leave nothing open when it does not come to Done.
template <typename Call>
Attempt RetryWhileInUse(Call attempt) {
    for (int retry = 0;; ++retry) {
        const Attempt outcome = attempt();
        if (outcome != Attempt::InUse || !PauseBeforeRetry(retry)) return outcome;
    }
}

// CreateFileW of an existing file or folder, tried again while it is in
// use; INVALID_HANDLE_VALUE when it cannot be opened, and `outcome` then
// tells whether it was still in use.
HANDLE OpenExistingWhileInUse(const std::wstring& path, DWORD access, DWORD sharing, DWORD flags, Attempt& outcome);
