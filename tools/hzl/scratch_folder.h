#pragma once

#include <deque>
#include <memory>
#include <string>

#include "interrupt_cleanup.h"

// A folder of its own in the system's temporary folder, for the files that
// packing and expanding write on the way; removed with all it holds when
// the object goes, and by an interrupt (SIGINT, SIGTERM).
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // A path in the folder for the given file name; an interrupt deletes
    // the file there.
    std::string File(const std::string& name);

private:
    std::string path_;
    std::unique_ptr<InterruptCleanup> folderCleanup_;
    std::deque<std::string> files_;
    std::deque<InterruptCleanup> fileCleanups_;
};
