#pragma once

#include <array>

// The installation set the program carries: which resource of the type
// "FILE" becomes which file of the working folder, in the order written.
// The ".ex_", ".ch_" files are compressed payload files; only "Setup.ex_" is
// expanded here, the others are left for the setup program.
struct PayloadRow {
    const char* resourceName;
    const char* fileName;
};

constexpr char PayloadResourceType[] = "FILE";

// The setup program: compressed in the payload, expanded beside it.
constexpr char CompressedSetupProgram[] = "Setup.ex_";
constexpr char SetupProgram[] = "Setup.exe";

constexpr std::array<PayloadRow, 7> PayloadTable = {{
    {"Test1", "QuodraServMan.ex_"},
    {"Test2", "QuodraServ.ex_"},
    {"Test3", "QuodraServMan.ch_"},
    {"Test4", "Liesmich.txt"},
    {"Test5", "Vertrag.txt"},
    {"Test6", CompressedSetupProgram},
    {"Test7", "Setup.lst"},
}};
