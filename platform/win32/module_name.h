#pragma once

#include <string>

#include <windows.h>

// The file name of the module's program file, without its folder.
std::string ModuleFileName(HMODULE module);
