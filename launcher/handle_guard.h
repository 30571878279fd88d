#pragma once

#include <windows.h>

// Closes a handle (a file's, a folder's, the mutex's) when the scope is
// left, on every way out.
class HandleGuard {
public:
    explicit HandleGuard(HANDLE handle) : handle_(handle) {}
    ~HandleGuard() {
        if (handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr) CloseHandle(handle_);
    }
    HandleGuard(const HandleGuard&) = delete;
    HandleGuard& operator=(const HandleGuard&) = delete;

    HANDLE Get() const { return handle_; }

private:
    HANDLE handle_;
};
