#pragma once

#include <string>

// The stub's file name: the launcher built with no payload rows.
constexpr char StubFileName[] = "BrenvikServerSetup-stub.exe";

// The stub that hzl build uses without --stub: the first that exists of
//   - beside hzl's own program file (where an installation puts both);
//   - the Windows build folder that hzl's program lies in
//     (build/win32/tools/hzl/hzl.exe, build/win32/host-hzl/tools/hzl/hzl);
//   - the win32 build beside the host build (build/host/tools/hzl/hzl).
// Raises EHzlError listing the places looked at when none does.
std::string FindStub();
