#pragma once

#include <string>

// A folder of its own in the system's temporary folder, for the files that
// packing and expanding write on the way; removed with all it holds when
// the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // A path in the folder for the given file name.
    std::string File(const std::string& name) const;

private:
    std::string path_;
};
