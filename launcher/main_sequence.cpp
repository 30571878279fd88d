// The program's whole run: write the installation set into the sealed
// working folder, expand its setup program into it, check what it holds,
// have the shell start the setup program and give it the folder's pin.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "application.h"
#include "handle_guard.h"
#include "launcher_errors.h"
#include "launcher_rows.h"
#include "payload_digest.h"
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
    for (const auto& row : LauncherRows) names.push_back(row.fileName);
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

    // Each file is created with its final descriptor, and written and then
    // checked through the handle that created it, which shares nothing.
    ResourceBytes setupInput{};
    for (const auto& row : LauncherRows) {
        const ResourceBytes resource = FindResourceBytes(PayloadResourceType, row.resourceName);
        SaveResourceToFile(resource, CreateWorkFile(row.fileName), WorkFilePath(row.fileName));
        if (std::string(row.fileName) == CompressedSetupProgram) setupInput = resource;
    }
    const std::vector<std::uint8_t> setupProgram = ExpandedBytes(setupInput, WorkFilePath(CompressedSetupProgram));
    SaveSetupProgram(setupProgram, SetupProgram);

    for (const auto& row : LauncherRows) {
        const ResourceBytes resource = FindResourceBytes(PayloadResourceType, row.resourceName);
        CheckWorkFile(row.fileName, resource.bytes, resource.size);
    }
    CheckWorkFile(SetupProgram, setupProgram.data(), setupProgram.size());
    CheckFolderHoldsOnly(OwnFileNames());

    SetupExePath = WorkFilePath(SetupProgram);
    SHELLEXECUTEINFOA launch = {};
    launch.cbSize = sizeof launch;
    // The process handle, to give the pin to; no error box of the shell's
    // own, so that a failure shows in the launcher's box alone; and the call
    // complete when it returns, as the launcher ends right after it.
    launch.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
    launch.lpVerb = LaunchVerb;
    launch.lpFile = SetupExePath.c_str();
    launch.lpParameters = LaunchParameters;
    launch.lpDirectory = WorkFolderPath().c_str();
    launch.nShow = SW_SHOW;
    // A scanner that holds the program as it is started makes the shell
    // report a sharing violation; it is waited for as the file calls wait.
    const Attempt launched = RetryWhileInUse([&] {
        if (ShellExecuteExA(&launch)) return Attempt::Done;
        // On failure hInstApp holds the shell's error code, up to 32.
        return reinterpret_cast<INT_PTR>(launch.hInstApp) == SE_ERR_SHARE ? Attempt::InUse : Attempt::Failed;
    });
    if (launched == Attempt::InUse) throw FileInUse(SetupExePath);
    if (launched == Attempt::Failed)
        throw CannotRunSetupProgram(SetupExePath, static_cast<int>(reinterpret_cast<INT_PTR>(launch.hInstApp)));
    // Without a process handle (which the shell gives for every program it
    // starts) there is nothing to give the pin to: the hand-over refuses it.
    const HandleGuard started(launch.hProcess);
    HandWorkFolderTo(started.Get());

    Application->Run();
}
