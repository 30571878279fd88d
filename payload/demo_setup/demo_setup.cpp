// The demo installation set's setup program. It reports where and how it was
// started into "setup-report.txt" in its current folder, then ends.

#include <cstdio>
#include <string>

#include <windows.h>

namespace {

constexpr char ReportName[] = "setup-report.txt";

std::string CurrentFolder() {
    char folder[MAX_PATH + 1] = {};
    GetCurrentDirectoryA(sizeof folder, folder);
    return folder;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    std::FILE* report = std::fopen(ReportName, "wb");
    if (report == nullptr) return 1;
    std::fprintf(report, "current folder: %s\r\ncommand line: %s\r\n", CurrentFolder().c_str(), GetCommandLineA());
    return std::fclose(report) == 0 ? 0 : 1;
}
