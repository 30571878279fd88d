#pragma once

#include <string>

#include <windows.h>

// The file name of a module (nullptr: the program), without its folder.
std::string ModuleFileName(HMODULE module);
