// The program's whole run: write the installation set into the working
// folder, expand its setup program, lock the folder, check what it holds
// and have the shell start the setup program.

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "application.h"
#include "handle_guard.h"
#include "launcher_errors.h"
#include "payload_digest.h"
#include "payload_table.h"
#include "program_entry.h"
#include "save_resource.h"
#include "setup_expansion.h"
#include "sharing_retry.h"
#include "single_instance.h"
#include "temp_folder.h"
#include "work_folder.h"

namespace {

constexpr char LaunchVerb[] = "open";
constexpr char LaunchParameters[] = "";

std::string SetupExePath;

// The files this program writes into the working folder.
std::vector<std::string> OwnFileNames() {
    std::vector<std::string> names;
    for (const auto& row : PayloadTable) names.push_back(row.fileName);
    names.push_back(SetupProgram);
    return names;
}

// The longest text appended to the temporary folder path: the working
// folder's name, a backslash and the longest file name in it.
std::size_t LongestWorkFolderTail() {
    std::size_t longestName = 0;
    for (const auto& name : OwnFileNames()) longestName = std::max(longestName, name.size());
    return std::string(WorkFolderPrefix).size() + std::string(AppTitle).size() + 1 + longestName;
}

}  // namespace

void ProgramMain() {
    Application->Initialize();
    Application->SetTitle(AppTitle);
    CheckPayloadDigest();

    const std::string folderName = std::string(WorkFolderPrefix) + AppTitle;
    const HandleGuard oneLauncher(HoldLauncherMutex(folderName));
    SetWorkFolder(TempFolderPath(LongestWorkFolderTail()) + folderName);
    MakeWorkFolderFresh(SetupProgram);

    for (const auto& row : PayloadTable) {
        SaveResourceToFile(PayloadResourceType, row.resourceName, WorkFilePath(row.fileName));
    }
    ExpandSetupProgram(WorkFilePath(CompressedSetupProgram), WorkFilePath(SetupProgram));

    // From here on the user's processes can no longer change the folder, so
    // what it is found to hold now is what the setup program will read.
    LockWorkFolder(OwnFileNames());
    ResourceBytes setupInput{};
    for (const auto& row : PayloadTable) {
        const ResourceBytes resource = FindResourceBytes(PayloadResourceType, row.resourceName);
        CheckWorkFile(row.fileName, resource.bytes, resource.size);
        if (std::string(row.fileName) == CompressedSetupProgram) setupInput = resource;
    }
    const std::vector<std::uint8_t> setupProgram = ExpandedBytes(setupInput, WorkFilePath(CompressedSetupProgram));
    CheckWorkFile(SetupProgram, setupProgram.data(), setupProgram.size());
    CheckFolderHoldsOnly(OwnFileNames());

    SetupExePath = WorkFilePath(SetupProgram);
    INT_PTR launched = 0;
    // A scanner that holds the program as it is started makes the shell
    // report a sharing violation; it is waited for as the file calls wait.
    const Attempt launch = RetryWhileInUse([&] {
        launched = reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, LaunchVerb, SetupExePath.c_str(),
                                                           LaunchParameters, WorkFolderPath().c_str(), SW_SHOW));
        // Values up to 32 are the shell's error codes.
        return launched > 32 ? Attempt::Done : launched == SE_ERR_SHARE ? Attempt::InUse : Attempt::Failed;
    });
    ReleaseWorkFolder();
    if (launch == Attempt::InUse) throw FileInUse(SetupExePath);
    if (launch == Attempt::Failed) throw CannotRunSetupProgram(SetupExePath, static_cast<int>(launched));

    Application->Run();
}
