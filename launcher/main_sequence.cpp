// The program's whole run: write the installation set into the working
// folder, expand its setup program and have the shell start it.

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>

#include "application.h"
#include "handle_guard.h"
#include "held_file.h"
#include "launcher_errors.h"
#include "path_text.h"
#include "payload_table.h"
#include "program_entry.h"
#include "save_resource.h"
#include "setup_expansion.h"
#include "work_folder.h"

namespace {

constexpr char LaunchVerb[] = "open";
constexpr char LaunchParameters[] = "";

std::string WorkFolder;
std::string SetupExePath;

// The files this program writes into the working folder; everything else
// found there is removed first.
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

    WorkFolder = TempFolderPath(LongestWorkFolderTail()) + WorkFolderPrefix + AppTitle;
    CreateFolderPath(WorkFolder);
    // Held until the shell has been asked: every later step looks the
    // folder up by its path again.
    HandleGuard pinnedFolder(PinFolder(WorkFolder));
    ClearWorkFolder(WorkFolder, OwnFileNames());

    const std::string setupInputPath = WithTrailingBackslash(WorkFolder) + CompressedSetupProgram;
    WrittenFile setupInput;
    for (const auto& row : PayloadTable) {
        const std::string path = WithTrailingBackslash(WorkFolder) + row.fileName;
        CheckOwnFile(path);
        SaveResourceToFile(PayloadResourceType, row.resourceName, path, path == setupInputPath ? &setupInput : nullptr);
    }
    // The two files that make the program started are held from when they
    // are known to be as written until the shell has been asked; the others
    // are not, as a setup program may open them without sharing at once.
    HandleGuard heldSetupInput(HoldWrittenFile(setupInputPath, setupInput));

    SetupExePath = WithTrailingBackslash(WorkFolder) + SetupProgram;
    CheckOwnFile(SetupExePath);
    HandleGuard heldSetupProgram(HoldWrittenFile(SetupExePath, ExpandSetupProgram(WorkFolder)));

    CheckFolderHoldsOnly(WorkFolder, OwnFileNames());
    const auto launched = reinterpret_cast<INT_PTR>(
        ShellExecuteA(nullptr, LaunchVerb, SetupExePath.c_str(), LaunchParameters, WorkFolder.c_str(), SW_SHOW));
    heldSetupProgram.Close();
    heldSetupInput.Close();
    pinnedFolder.Close();
    // Values up to 32 are the shell's error codes.
    if (launched <= 32) throw CannotRunSetupProgram(SetupExePath, static_cast<int>(launched));

    Application->Run();
}
