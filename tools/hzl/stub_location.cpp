/*
 * Looks for the stub relative to the folder of the running program, not the current directory.
 * OwnFolder asks the system for that folder, giving an empty path on failure; FindStub then tries
 * its places in order, returns the first regular file, and otherwise throws with the paths it
 * tried.
 */
#include "stub_location.h"

#include <filesystem>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "hzl_errors.h"

namespace {

// The folder of the running program file.
std::filesystem::path OwnFolder() {
#ifdef _WIN32
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        // A path that does not fit fills the buffer, so a length equal to the size means it was
        // cut short; the buffer then doubles, from 260 to 520.
        if (length < buffer.size()) {
            return std::filesystem::path(std::string(buffer.data(), length)).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : self.parent_path();
#endif
}

}  // namespace

std::string FindStub() {
    const std::filesystem::path own = OwnFolder();
    const std::filesystem::path places[] = {
        own / StubFileName,
        own / ".." / ".." / StubFileName,
        own / ".." / ".." / ".." / StubFileName,
        own / ".." / ".." / ".." / "win32" / StubFileName,
    };
    std::string looked;
    for (const std::filesystem::path& place : places) {
        std::error_code error;
        const std::filesystem::path normal = place.lexically_normal();
        // With an empty own these paths would resolve against the current directory, so none is
        // accepted.
        if (!own.empty() && std::filesystem::is_regular_file(normal, error)) {
            return normal.string();
        }
        looked += (looked.empty() ? "" : ", ") + normal.string();
    }
    throw NoStubFound(looked.empty() ? StubFileName : looked);
}
