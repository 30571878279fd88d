// The demo installation set's setup program: a small real installer. It
// reads "Setup.lst" in its current folder, expands each compressed entry of
// [programfiles] into the folder named by defaultPath, copies the plain
// entries there, and reports all of it, with where and how it was started,
// into "setup-report.txt" beside its current folder.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>

#include "exception.h"
#include "expand_file.h"

namespace {

// Beside the working folder, in the user's temporary folder: the working
// folder itself holds only what the launcher wrote and checked.
constexpr char ReportName[] = "..\\setup-report.txt";
constexpr char ListName[] = "Setup.lst";

using Section = std::vector<std::pair<std::string, std::string>>;
using SetupList = std::map<std::string, Section>;

std::string CurrentFolder() {
    char folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

// The INI-style list: [section] lines, key=value lines, CR LF line ends.
SetupList ReadSetupList(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    SetupList list;
    std::string line;
    std::string section;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > 2 && line.front() == '[' && line.back() == ']') {
            section = line.substr(1, line.size() - 2);
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            list[section].emplace_back(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return list;
}

std::string Value(const SetupList& list, const std::string& section, const std::string& key) {
    const auto found = list.find(section);
    if (found == list.end()) return std::string();
    for (const auto& [name, value] : found->second) {
        if (name == key) return value;
    }
    return std::string();
}

// A compressed file's installed name: the [Items] key that equals its name
// but for the last character.
std::string InstalledName(const SetupList& list, const std::string& compressed) {
    const auto items = list.find("Items");
    if (items == list.end()) return std::string();
    for (const auto& item : items->second) {
        const std::string& name = item.first;
        if (name.size() == compressed.size() &&
            CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, name.c_str(), static_cast<int>(name.size() - 1),
                           compressed.c_str(), static_cast<int>(compressed.size() - 1)) == CSTR_EQUAL)
            return name;
    }
    return std::string();
}

void CreateFolders(const std::string& path) {
    for (std::size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1)) {
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    }
    CreateDirectoryA(path.c_str(), nullptr);
}

// Installs one [programfiles] entry; the result is the report's line for it.
std::string Install(const SetupList& list, const std::string& entry, const std::string& target, bool& ok) {
    const bool compressed = !entry.empty() && entry.back() == '_';
    if (!compressed) {
        const std::string installed = target + "\\" + entry;
        if (CopyFileA(entry.c_str(), installed.c_str(), FALSE)) return "copied " + entry + " to " + installed;
        ok = false;
        return "could not copy " + entry + " to " + installed + " (error " + std::to_string(GetLastError()) + ")";
    }
    const std::string name = InstalledName(list, entry);
    if (name.empty()) {
        ok = false;
        return "no [Items] entry names the expanded " + entry;
    }
    const std::string installed = target + "\\" + name;
    try {
        DoExpandFile(entry, installed);
        return "expanded " + entry + " to " + installed;
    } catch (const Exception& failure) {
        ok = false;
        return "could not expand " + entry + ": " + failure.Message();
    }
}

// The size and CRC-32 of this program's own file, so that a run can tell
// that the program it started was complete.
std::string ImageChecksum() {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    // Shared for deletion too: a second launcher that asks whether this
    // program still runs opens it for DELETE, and must not make this read
    // fail, nor this read its question.
    const HANDLE image = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (image == INVALID_HANDLE_VALUE) return "image: cannot be opened, error " + std::to_string(GetLastError());
    std::uint32_t crc = 0xFFFFFFFF;
    std::size_t size = 0;
    std::uint8_t block[4096];
    DWORD got = 0;
    while (ReadFile(image, block, sizeof block, &got, nullptr) && got != 0) {
        for (DWORD i = 0; i < got; ++i, ++size) {
            crc ^= block[i];
            for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    CloseHandle(image);
    char text[64];
    std::snprintf(text, sizeof text, "image: %zu bytes, CRC-32 %08x", size, static_cast<unsigned>(~crc));
    return text;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::ostringstream report;
    report << "current folder: " << CurrentFolder() << "\r\n";
    report << "command line: " << GetCommandLineA() << "\r\n";
    report << ImageChecksum() << "\r\n";

    const SetupList list = ReadSetupList(ListName);
    const std::string target = Value(list, "General", "defaultPath");
    bool ok = !target.empty();
    if (ok) {
        report << "installing " << Value(list, "General", "Name") << " into " << target << "\r\n";
        CreateFolders(target);
        const auto files = list.find("programfiles");
        if (files != list.end()) {
            for (const auto& entry : files->second) report << Install(list, entry.second, target, ok) << "\r\n";
        }
    } else {
        report << ListName << " names no defaultPath\r\n";
    }
    report << (ok ? "installed" : "installation failed") << "\r\n";

    std::FILE* file = std::fopen(ReportName, "wb");
    if (file == nullptr) return 1;
    const std::string text = report.str();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written && ok ? 0 : 1;
}
