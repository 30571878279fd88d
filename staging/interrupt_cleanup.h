#pragma once

#include <cstddef>
#include <string>

// Paths that an interrupt (SIGINT, SIGTERM) deletes before the process ends
// as the signal would have: the temporary files of outputs not yet complete
// and the scratch folders that hold files on the way. The handler deletes
// the paths newest first, so the files in a folder go before the folder
// itself (remove() takes an empty folder as well as a file).
//
// While a path is registered its string must not change or go.
class InterruptCleanup {
public:
    explicit InterruptCleanup(const std::string& path);
    ~InterruptCleanup();
    InterruptCleanup(const InterruptCleanup&) = delete;
    InterruptCleanup& operator=(const InterruptCleanup&) = delete;

private:
    std::size_t slot_;
};
